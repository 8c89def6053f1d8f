#include "platform/terminal/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace termkit {

namespace {

// The canvas unit under the centre of cell i of n over a length of size:
// floor((i + 1/2) * size / n), worked out in whole numbers.
int unitAt(int i, int n, int size)
{
    long long twice = (2LL * i + 1) * size;
    return static_cast<int>(twice / (2LL * n));
}

// The first cell of n (n when none) whose unit passes test, a test that
// once passed stays passed as the cells, and so their units, grow.
template <typename Test>
int firstCell(int n, int size, Test test)
{
    int low = 0, high = n;
    while (low < high) {
        int mid = low + (high - low) / 2;
        if (test(unitAt(mid, n, size)))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// The cells of n whose units lie from low to high, both included: one run.
Span cellsOver(double low, double high, int n, int size)
{
    return {firstCell(n, size, [low](int unit) { return unit >= low; }),
            firstCell(n, size, [high](int unit) { return unit > high; }) - 1};
}

bool overlap(Span a, Span b)
{
    return !a.empty() && !b.empty() && a.first <= b.last && b.first <= a.last;
}

// Side by side with no cell between.
bool adjacent(Span a, Span b)
{
    return !a.empty() && !b.empty() && (a.last + 1 == b.first || b.last + 1 == a.first);
}

// Fewer than cells cells between them (overlapping ones included).
bool within(Span a, Span b, int cells)
{
    return !a.empty() && !b.empty() && a.first <= b.last + cells && b.first <= a.last + cells;
}

bool holds(const Shape& face, double x, double y)
{
    return x >= face.x - face.width / 2 && x <= face.x + face.width / 2 && y >= face.y - face.height / 2 &&
           y <= face.y + face.height / 2;
}

} // namespace

std::vector<std::string> wrap(const std::string& text, int width)
{
    if (static_cast<int>(text.size()) <= width || text.find(' ') == std::string::npos)
        return {text};
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = std::min(text.find(' ', pos), text.size());
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty())
            continue;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

namespace {

// Where a run of length cells centred on mid (in cells) begins, halves
// rounded up.
int startAround(double mid, int length)
{
    return static_cast<int>(std::floor(mid - length / 2.0 + 0.5));
}

Span lineSpan(const Line& line)
{
    return {line.col, line.col + static_cast<int>(line.text.size()) - 1};
}

// Every face has a blank around it, and a column on either side for a
// bracket (which a face in normal video is drawn between): faces side by
// side have two blank columns between them, and none reaches the grid's
// first or last column.
bool facesFit(const std::vector<Face>& faces, const Grid& grid)
{
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face& a = faces[i];
        if (a.cols.empty() || a.rows.empty() || a.cols.first < 1 || a.cols.last > grid.cols - 2)
            return false;
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            const Face& b = faces[j];
            if ((overlap(a.rows, b.rows) && within(a.cols, b.cols, 2)) ||
                (overlap(a.cols, b.cols) && adjacent(a.rows, b.rows)))
                return false;
        }
    }
    return true;
}

// A label on a face lies wholly on it, every letter on one of its cells;
// one on no face lies on the screen, off the faces and a blank away from the
// other labels.
bool labelsFit(const Layout& layout, const Grid& grid)
{
    for (const Label& label : layout.labels) {
        for (const Line& line : label.lines) {
            Span own = lineSpan(line);
            if (label.face >= 0) {
                const Face& face = layout.faces[label.face];
                if (line.row < face.rows.first || line.row > face.rows.last || own.first < face.cols.first ||
                    own.last > face.cols.last)
                    return false;
                continue;
            }
            if (line.row < 0 || line.row >= grid.rows || own.first < 0 || own.last >= grid.cols)
                return false;
            Span around = {own.first - 1, own.last + 1};
            for (const Face& face : layout.faces)
                if (line.row >= face.rows.first && line.row <= face.rows.last && overlap(around, face.cols))
                    return false;
            for (const Label& other : layout.labels) {
                if (&other == &label)
                    continue;
                for (const Line& o : other.lines)
                    if (o.row == line.row && overlap(around, lineSpan(o)))
                        return false;
            }
        }
    }
    return true;
}

} // namespace

int Grid::canvasX(int col) const
{
    return unitAt(col, cols, canvasWidth);
}

int Grid::canvasY(int row) const
{
    return unitAt(row, rows, canvasHeight);
}

Layout layOut(const std::vector<Shape>& shapes, const Grid& grid)
{
    Layout layout;
    if (grid.cols <= 0 || grid.rows <= 0 || grid.canvasWidth <= 0 || grid.canvasHeight <= 0)
        return layout;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        if (s.face) {
            layout.faces.push_back({i, cellsOver(s.x - s.width / 2, s.x + s.width / 2, grid.cols, grid.canvasWidth),
                                    cellsOver(s.y - s.height / 2, s.y + s.height / 2, grid.rows, grid.canvasHeight)});
            continue;
        }
        if (s.text.empty())
            continue;
        Label label = {i, -1, {}};
        for (std::size_t f = layout.faces.size(); f-- > 0;) {
            if (holds(shapes[layout.faces[f].shape], s.x, s.y)) {
                label.face = static_cast<int>(f);
                break;
            }
        }
        // Centred on the face's cells; a text on no face, on its own point.
        double midCol = s.x * grid.cols / grid.canvasWidth;
        double midRow = s.y * grid.rows / grid.canvasHeight;
        int width = grid.cols;
        if (label.face >= 0) {
            const Face& face = layout.faces[label.face];
            if (!face.cols.empty() && !face.rows.empty()) {
                midCol = (face.cols.first + face.cols.last + 1) / 2.0;
                midRow = (face.rows.first + face.rows.last + 1) / 2.0;
                width = face.cols.last - face.cols.first + 1;
            }
        }
        std::vector<std::string> texts = wrap(s.text, width);
        int top = startAround(midRow, static_cast<int>(texts.size()));
        for (std::size_t k = 0; k < texts.size(); ++k)
            label.lines.push_back({top + static_cast<int>(k), startAround(midCol, static_cast<int>(texts[k].size())),
                                   texts[k]});
        layout.labels.push_back(label);
    }
    layout.fits = facesFit(layout.faces, grid) && labelsFit(layout, grid);
    return layout;
}

Size smallestFit(const std::vector<Shape>& shapes, int canvasWidth, int canvasHeight)
{
    // Each direction on its own, the other at one cell per unit, then both
    // grown together until the keypad fits.
    auto fits = [&](int cols, int rows) { return layOut(shapes, {cols, rows, canvasWidth, canvasHeight}).fits; };
    Size size = {1, 1};
    while (size.cols < canvasWidth && !fits(size.cols, canvasHeight))
        ++size.cols;
    while (size.rows < canvasHeight && !fits(size.cols, size.rows))
        ++size.rows;
    while (!fits(size.cols, size.rows) && (size.cols < canvasWidth || size.rows < canvasHeight)) {
        size.cols = std::min(size.cols + 1, canvasWidth);
        size.rows = std::min(size.rows + 1, canvasHeight);
    }
    return size;
}

namespace {

Placement placeOn(const std::vector<Shape>& shapes, Size terminal, Size& smallest, int canvasWidth,
                  int canvasHeight)
{
    Placement p;
    auto take = [&](const Grid& grid, Layout& layout) {
        p.fits = true;
        p.grid = grid;
        p.left = (terminal.cols - grid.cols) / 2;
        p.top = (terminal.rows - grid.rows) / 2;
        p.layout = std::move(layout);
    };
    const Grid whole = {terminal.cols, terminal.rows, canvasWidth, canvasHeight};
    Layout layout = layOut(shapes, whole);
    if (layout.fits) {
        take(whole, layout);
        return p;
    }
    if (smallest.cols <= 0 || smallest.rows <= 0)
        smallest = smallestFit(shapes, canvasWidth, canvasHeight);
    for (int cols = terminal.cols; cols >= smallest.cols; --cols) {
        for (int rows = terminal.rows; rows >= smallest.rows; --rows) {
            Grid grid = {cols, rows, canvasWidth, canvasHeight};
            if (cols == terminal.cols && rows == terminal.rows)
                continue;
            layout = layOut(shapes, grid);
            if (layout.fits) {
                take(grid, layout);
                return p;
            }
        }
    }
    return p;
}

} // namespace

bool holdsNothing(const Placement& placement, int screenRow)
{
    const int row = screenRow - placement.top;
    for (const Face& face : placement.layout.faces)
        if (row >= face.rows.first && row <= face.rows.last)
            return false;
    for (const Label& label : placement.layout.labels)
        for (const Line& line : label.lines)
            if (line.row == row)
                return false;
    return true;
}

Placement place(const std::vector<Shape>& shapes, Size terminal, Size& smallest, int canvasWidth, int canvasHeight,
                bool bottomLine)
{
    Placement p = placeOn(shapes, terminal, smallest, canvasWidth, canvasHeight);
    if (!bottomLine || !p.fits || holdsNothing(p, terminal.rows - 1))
        return p;
    return placeOn(shapes, {terminal.cols, terminal.rows - 1}, smallest, canvasWidth, canvasHeight);
}

Size needed(const std::vector<Shape>& shapes, Size& smallest, int canvasWidth, int canvasHeight, bool bottomLine)
{
    if (smallest.cols <= 0 || smallest.rows <= 0)
        smallest = smallestFit(shapes, canvasWidth, canvasHeight);
    if (bottomLine && !place(shapes, smallest, smallest, canvasWidth, canvasHeight, true).fits)
        return {smallest.cols, smallest.rows + 1};
    return smallest;
}

} // namespace termkit
