// The keypad's layout on terminals of every size from the smallest that
// fits: the promise behind "a smaller one shows the size needed" is that
// every larger terminal shows the keypad. The keys come from the keypad
// table the build writes (KEYPAD_TABLE).
#include "platform/terminal/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using termkit::Shape;

constexpr int canvasWidth = 500, canvasHeight = 700;

// Each key's face and label, in the order the buttons are made.
std::vector<Shape> keypadShapes()
{
    const char* path = std::getenv("KEYPAD_TABLE");
    std::ifstream table(path ? path : "build/keypad.tsv");
    struct Key {
        int created;
        Shape face, label;
    };
    std::vector<Key> keys;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string label;
        double x, y, w, h, pause;
        int created;
        std::getline(fields, label, '\t');
        fields >> x >> y >> w >> h >> pause >> created;
        keys.push_back({created, {true, x, y, w, h, "", false, 0, 0, 0}, {false, x, y, 0, 0, label, false, 0, 0, 0}});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.created < b.created; });
    std::vector<Shape> shapes;
    for (const Key& k : keys) {
        shapes.push_back(k.face);
        shapes.push_back(k.label);
    }
    return shapes;
}

class TerminalLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapes = keypadShapes();
        ASSERT_EQ(shapes.size(), 72u) << "cannot read the keypad table (KEYPAD_TABLE)";
        smallest = termkit::smallestFit(shapes, canvasWidth, canvasHeight);
    }

    std::vector<Shape> shapes;
    termkit::Size smallest = {0, 0};
};

TEST_F(TerminalLayout, FitsTheClassicSizes)
{
    EXPECT_LE(smallest.cols, 42);
    EXPECT_LE(smallest.rows, 24);
    EXPECT_TRUE(termkit::layOut(shapes, {smallest.cols, smallest.rows, canvasWidth, canvasHeight}).fits);
}

TEST_F(TerminalLayout, EveryTerminalFromTheSmallestUpShowsTheKeypad)
{
    for (int cols = smallest.cols; cols <= 160; ++cols)
        for (int rows = smallest.rows; rows <= 80; ++rows)
            ASSERT_TRUE(termkit::place(shapes, {cols, rows}, smallest, canvasWidth, canvasHeight).fits)
                << cols << " by " << rows;
}

// The size that the too-small screen names is the smallest: one column or
// one row less fits at no size in the other direction.
TEST_F(TerminalLayout, NothingSmallerFits)
{
    auto fits = [&](int cols, int rows) {
        return termkit::layOut(shapes, {cols, rows, canvasWidth, canvasHeight}).fits;
    };
    for (int rows = 1; rows <= canvasHeight; ++rows)
        ASSERT_FALSE(fits(smallest.cols - 1, rows)) << smallest.cols - 1 << " by " << rows;
    for (int cols = 1; cols <= canvasWidth; ++cols)
        ASSERT_FALSE(fits(cols, smallest.rows - 1)) << cols << " by " << smallest.rows - 1;
}

// At 80 by 25 a row's point falls between the half-height faces' rows: the
// keypad takes 24 rows, one line down from the top at most.
TEST_F(TerminalLayout, TakesARowLessWhereTheHalfFacesWouldVanish)
{
    EXPECT_FALSE(termkit::layOut(shapes, {80, 25, canvasWidth, canvasHeight}).fits);
    termkit::Placement p = termkit::place(shapes, {80, 25}, smallest, canvasWidth, canvasHeight);
    ASSERT_TRUE(p.fits);
    EXPECT_EQ(p.grid.cols, 80);
    EXPECT_EQ(p.grid.rows, 24);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
}

} // namespace
