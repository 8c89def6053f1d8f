// The smallest FLTK program that shows what the calculator's keypad shows:
// a 500 by 700 double-buffered window titled "Calculator" holding labelled
// boxes, built before the window is shown and drawn by FLTK's own widgets.
// bench/window_startup.py measures the calculator's start against it.
//
// usage: minimal_keypad [--open-display] LABEL X Y WIDTH HEIGHT ...
//
// The boxes are given by their centre and size. FLTK opens the display
// itself when the window is first shown, and sets up text input for the
// user's locale then; with --open-display the program opens it first with
// XOpenDisplay and hands it to FLTK, as the calculator does, which leaves
// out that setup.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--open-display") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "minimal_keypad: cannot open the display\n");
            return 1;
        }
        fl_open_display(display);
        first = 2;
    }
    if (argc - first < 5 || (argc - first) % 5 != 0) {
        std::fprintf(stderr, "usage: minimal_keypad [--open-display] LABEL X Y WIDTH HEIGHT ...\n");
        return 2;
    }
    Fl_Double_Window window(500, 700, "Calculator");
    window.color(FL_WHITE);
    for (int i = first; i < argc; i += 5) {
        double x = std::atof(argv[i + 1]), y = std::atof(argv[i + 2]);
        double w = std::atof(argv[i + 3]), h = std::atof(argv[i + 4]);
        int left = static_cast<int>(std::ceil(x - w / 2)), top = static_cast<int>(std::ceil(y - h / 2));
        int right = static_cast<int>(std::floor(x + w / 2)), bottom = static_cast<int>(std::floor(y + h / 2));
        auto* box = new Fl_Box(FL_BORDER_FRAME, left, top, right - left + 1, bottom - top + 1, argv[i]);
        box->color(FL_BLACK);
        box->labelfont(FL_HELVETICA);
        box->labelsize(12);
    }
    window.end();
    window.show();
    return Fl::run();
}
