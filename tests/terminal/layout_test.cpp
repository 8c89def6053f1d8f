// The keypad's layout on terminals of every size from the smallest that
// fits. The rule a layout must keep is written here again, simply, from the
// keypad table (KEYPAD_TABLE, which the build writes): each face covers the
// cells whose points lie on it, edges included, at least one; no two faces
// touch, not even at a corner; beside each face, a blank column for a
// bracket that no other face's bracket shares, inside the grid; every label
// stands whole on its own face, split only at its blanks. The layout code decides what fits; these tests
// check each layout it gives against the rule, and the sizes it names.
#include "platform/terminal/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using termkit::Shape;

constexpr int canvasWidth = 500, canvasHeight = 700;

struct Key {
    std::string label;
    double x, y, w, h;
    int created;
};

std::vector<Key> keypadKeys()
{
    const char* path = std::getenv("KEYPAD_TABLE");
    std::ifstream table(path ? path : "build/keypad.tsv");
    std::vector<Key> keys;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Key k;
        double pause;
        std::getline(fields, k.label, '\t');
        fields >> k.x >> k.y >> k.w >> k.h >> pause >> k.created;
        keys.push_back(k);
    }
    // In the order the buttons are made.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.created < b.created; });
    return keys;
}

// Each key's face, then its label, as the canvas holds them.
std::vector<Shape> shapesOf(const std::vector<Key>& keys)
{
    std::vector<Shape> shapes;
    for (const Key& k : keys) {
        shapes.push_back({true, k.x, k.y, k.w, k.h, "", false, 0, 0, 0});
        shapes.push_back({false, k.x, k.y, 0, 0, k.label, false, 0, 0, 0});
    }
    return shapes;
}

// --- The rule, again ---------------------------------------------------------

// The canvas point a cell stands for: the unit under its centre.
int pointOf(int cell, int cells, int size)
{
    return (2 * cell + 1) * size / (2 * cells);
}

struct Box {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    bool empty() const { return c0 > c1 || r0 > r1; }
    int width() const { return c1 - c0 + 1; }
    int height() const { return r1 - r0 + 1; }
};

Box faceOn(const Key& k, int cols, int rows)
{
    Box b;
    bool anyCol = false, anyRow = false;
    for (int c = 0; c < cols; ++c) {
        int x = pointOf(c, cols, canvasWidth);
        if (x >= k.x - k.w / 2 && x <= k.x + k.w / 2) {
            b.c0 = anyCol ? b.c0 : c;
            b.c1 = c;
            anyCol = true;
        }
    }
    for (int r = 0; r < rows; ++r) {
        int y = pointOf(r, rows, canvasHeight);
        if (y >= k.y - k.h / 2 && y <= k.y + k.h / 2) {
            b.r0 = anyRow ? b.r0 : r;
            b.r1 = r;
            anyRow = true;
        }
    }
    if (!anyCol || !anyRow)
        return Box();
    return b;
}

// Within one cell of each other, sideways, up or down, or at a corner; or
// side by side with one blank column between, which both brackets would take.
bool touch(const Box& a, const Box& b)
{
    bool sideBySide = a.r0 <= b.r1 && b.r0 <= a.r1;
    int gap = sideBySide ? 2 : 1;
    return a.c0 - gap <= b.c1 && b.c0 <= a.c1 + gap && a.r0 - 1 <= b.r1 && b.r0 <= a.r1 + 1;
}

// A column left and right of the face, inside the grid, for its brackets.
bool bracketsInside(const Box& b, int cols)
{
    return b.c0 >= 1 && b.c1 <= cols - 2;
}

// The fewest lines of at most width letters the label takes when split at
// its blanks; a large number when a word is wider.
int linesNeeded(const std::string& label, int width)
{
    int lines = 1, used = 0;
    std::istringstream words(label);
    std::string word;
    while (words >> word) {
        int w = static_cast<int>(word.size());
        if (w > width)
            return 1 << 20;
        if (used == 0)
            used = w;
        else if (used + 1 + w <= width)
            used += 1 + w;
        else
            ++lines, used = w;
    }
    return lines;
}

// Whether the keypad can be shown on a grid of cols by rows at all.
bool showable(const std::vector<Key>& keys, int cols, int rows)
{
    std::vector<Box> boxes;
    for (const Key& k : keys) {
        Box b = faceOn(k, cols, rows);
        if (b.empty() || !bracketsInside(b, cols) || linesNeeded(k.label, b.width()) > b.height())
            return false;
        for (const Box& other : boxes)
            if (touch(b, other))
                return false;
        boxes.push_back(b);
    }
    return true;
}

// What is wrong with the layout the code gives for the grid, by the rule.
std::string faults(const std::vector<Key>& keys, const termkit::Layout& layout, int cols, int rows)
{
    std::ostringstream out;
    if (layout.faces.size() != keys.size() || layout.labels.size() != keys.size())
        return "not one face and one label for each key";
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        const termkit::Face& f = layout.faces[i];
        Box b = faceOn(k, cols, rows);
        if (b.empty())
            out << k.label << ": no cell; ";
        else if (!bracketsInside(b, cols))
            out << k.label << ": no column for a bracket beside it; ";
        if (f.cols.first != b.c0 || f.cols.last != b.c1 || f.rows.first != b.r0 || f.rows.last != b.r1)
            out << k.label << ": face on columns " << f.cols.first << ".." << f.cols.last << ", rows "
                << f.rows.first << ".." << f.rows.last << ", not " << b.c0 << ".." << b.c1 << ", " << b.r0 << ".."
                << b.r1 << "; ";
        for (std::size_t j = 0; j < boxes.size(); ++j)
            if (touch(b, boxes[j]))
                out << k.label << " touches " << keys[j].label << "; ";
        boxes.push_back(b);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& k = keys[i];
        const termkit::Label& label = layout.labels[i];
        const Box& b = boxes[i];
        std::string shown;
        int lastRow = -1;
        for (const termkit::Line& line : label.lines) {
            int first = line.col, last = line.col + static_cast<int>(line.text.size()) - 1;
            if (line.row < b.r0 || line.row > b.r1 || first < b.c0 || last > b.c1)
                out << k.label << ": '" << line.text << "' at column " << first << ", row " << line.row
                    << " is off its face; ";
            if (line.row <= lastRow)
                out << k.label << ": lines not one below the other; ";
            lastRow = line.row;
            shown += (shown.empty() ? "" : " ") + line.text;
        }
        if (shown != k.label)
            out << k.label << ": shown as '" << shown << "'; ";
    }
    return out.str();
}

class TerminalLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys = keypadKeys();
        ASSERT_EQ(keys.size(), 36u) << "cannot read the keypad table (KEYPAD_TABLE)";
        shapes = shapesOf(keys);
        smallest = termkit::smallestFit(shapes, canvasWidth, canvasHeight);
    }

    std::vector<Key> keys;
    std::vector<Shape> shapes;
    termkit::Size smallest = {0, 0};
};

// The size the too-small screen names shows the keypad, and the classic
// terminal is at least that large.
TEST_F(TerminalLayout, TheSmallestSizeShowsTheKeypad)
{
    EXPECT_LE(smallest.cols, 80);
    EXPECT_LE(smallest.rows, 24);
    EXPECT_TRUE(showable(keys, smallest.cols, smallest.rows));
    termkit::Layout layout = termkit::layOut(shapes, {smallest.cols, smallest.rows, canvasWidth, canvasHeight});
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(faults(keys, layout, smallest.cols, smallest.rows), "");
}

// Every terminal from the smallest up shows the keypad, laid out by the
// rule, on a grid as large as the terminal or a little smaller, centred.
TEST_F(TerminalLayout, EveryTerminalFromTheSmallestUpShowsTheKeypad)
{
    for (int cols = smallest.cols; cols <= 160; ++cols) {
        for (int rows = smallest.rows; rows <= 80; ++rows) {
            termkit::Placement p = termkit::place(shapes, {cols, rows}, smallest, canvasWidth, canvasHeight);
            ASSERT_TRUE(p.fits) << cols << " by " << rows;
            ASSERT_EQ(faults(keys, p.layout, p.grid.cols, p.grid.rows), "")
                << cols << " by " << rows << " (a grid of " << p.grid.cols << " by " << p.grid.rows << ")";
            ASSERT_TRUE(p.grid.cols <= cols && p.grid.rows <= rows && p.grid.canvasWidth == canvasWidth &&
                        p.grid.canvasHeight == canvasHeight);
            ASSERT_EQ(p.left, (cols - p.grid.cols) / 2);
            ASSERT_EQ(p.top, (rows - p.grid.rows) / 2);
        }
    }
}

// Where the rule can be kept, the largest grid that keeps it is taken.
TEST_F(TerminalLayout, TakesTheWholeTerminalWhereTheRuleAllows)
{
    for (int cols = smallest.cols; cols <= 160; cols += 3) {
        for (int rows = smallest.rows; rows <= 80; rows += 2) {
            termkit::Placement p = termkit::place(shapes, {cols, rows}, smallest, canvasWidth, canvasHeight);
            EXPECT_EQ(p.grid.cols == cols && p.grid.rows == rows, showable(keys, cols, rows))
                << cols << " by " << rows;
        }
    }
}

// The size named is the smallest: no narrower terminal can show the keypad
// at any height, nor one of its width with fewer rows.
TEST_F(TerminalLayout, NothingSmallerFits)
{
    for (int rows = 1; rows <= canvasHeight; ++rows)
        ASSERT_FALSE(showable(keys, smallest.cols - 1, rows)) << smallest.cols - 1 << " by " << rows;
    for (int rows = 1; rows < smallest.rows; ++rows)
        ASSERT_FALSE(showable(keys, smallest.cols, rows)) << smallest.cols << " by " << rows;
}

// With the bottom row kept for the hint, as on a terminal without a mouse:
// the keypad shows on every terminal the size needed names and larger, and
// the smallest is the README's 70 by 24, the hint below the faces.
TEST_F(TerminalLayout, KeepsTheBottomRowForTheHint)
{
    termkit::Size known = smallest;
    termkit::Size least = termkit::needed(shapes, known, canvasWidth, canvasHeight, true);
    EXPECT_EQ(least.cols, 70);
    EXPECT_EQ(least.rows, 24);
    EXPECT_EQ(least.cols, smallest.cols);
    EXPECT_EQ(least.rows, smallest.rows);
    for (int cols = least.cols; cols <= 160; ++cols) {
        for (int rows = least.rows; rows <= 80; ++rows) {
            termkit::Placement p = termkit::place(shapes, {cols, rows}, known, canvasWidth, canvasHeight, true);
            ASSERT_TRUE(p.fits) << cols << " by " << rows;
            ASSERT_EQ(faults(keys, p.layout, p.grid.cols, p.grid.rows), "") << cols << " by " << rows;
            for (const termkit::Face& f : p.layout.faces)
                ASSERT_LT(p.top + f.rows.last, rows - 1) << "a face on the hint's row, " << cols << " by " << rows;
            for (const termkit::Label& label : p.layout.labels)
                for (const termkit::Line& line : label.lines)
                    ASSERT_LT(p.top + line.row, rows - 1) << "'" << line.text << "' on the hint's row";
        }
    }
    // Where the bottom row is free, the keypad is placed as without the hint.
    termkit::Placement with = termkit::place(shapes, {80, 24}, known, canvasWidth, canvasHeight, true);
    EXPECT_EQ(with.grid.rows, 24);
    EXPECT_EQ(with.top, 0);
}

// At 80 by 25 a row's point falls in the strip between the half-height
// faces, which would touch: the keypad takes 24 rows, from the top.
TEST_F(TerminalLayout, TakesARowLessWhereTheHalfFacesWouldTouch)
{
    EXPECT_FALSE(showable(keys, 80, 25));
    termkit::Placement p = termkit::place(shapes, {80, 25}, smallest, canvasWidth, canvasHeight);
    ASSERT_TRUE(p.fits);
    EXPECT_EQ(p.grid.cols, 80);
    EXPECT_EQ(p.grid.rows, 24);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
}

} // namespace
