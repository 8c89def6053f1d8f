// The smallest ncurses program that shows what the calculator's terminal
// keypad shows: labelled faces in reverse video, each on the cells whose
// middle, taken back to the 500 by 700 canvas, lies on the face, drawn in one
// refresh; then it waits for a key. bench/terminal_startup.py measures the
// calculator's terminal keypad against it.
//
// usage: minimal_keypad LABEL X Y WIDTH HEIGHT ...
#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The canvas unit under the middle of cell i of n over size units.
int unitAt(int i, int n, int size)
{
    return static_cast<int>((2LL * i + 1) * size / (2LL * n));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || (argc - 1) % 5 != 0) {
        std::fprintf(stderr, "usage: minimal_keypad LABEL X Y WIDTH HEIGHT ...\n");
        return 2;
    }
    if (!newterm(nullptr, stdout, stdin)) {
        std::fprintf(stderr, "minimal_keypad: cannot use the terminal\n");
        return 1;
    }
    cbreak();
    noecho();
    curs_set(0);
    if (has_colors() && start_color() == OK)
        use_default_colors();
    for (int i = 1; i < argc; i += 5) {
        const char* label = argv[i];
        double x = std::atof(argv[i + 1]), y = std::atof(argv[i + 2]);
        double w = std::atof(argv[i + 3]), h = std::atof(argv[i + 4]);
        int c0 = COLS, c1 = -1, r0 = LINES, r1 = -1;
        for (int c = 0; c < COLS; ++c) {
            int u = unitAt(c, COLS, 500);
            if (u >= x - w / 2 && u <= x + w / 2)
                c0 = c < c0 ? c : c0, c1 = c;
        }
        for (int r = 0; r < LINES; ++r) {
            int u = unitAt(r, LINES, 700);
            if (u >= y - h / 2 && u <= y + h / 2)
                r0 = r < r0 ? r : r0, r1 = r;
        }
        attron(A_REVERSE);
        for (int r = r0; r <= r1; ++r)
            mvhline(r, c0, ' ', c1 - c0 + 1);
        int length = static_cast<int>(std::strlen(label));
        mvaddnstr((r0 + r1) / 2, (c0 + c1 + 1 - length) / 2, label, length);
        attroff(A_REVERSE);
    }
    refresh();
    getch();
    endwin();
    return 0;
}
