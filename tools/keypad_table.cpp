// Writes the keypad table to FILE, one key a line in hit-test order, for the
// tests, the scripts and the icon: every one of them reads the keys from here.
//
//   keypad_table FILE
//
//   label <tab> x <tab> y <tab> width <tab> height <tab> pause <tab> created
//
// x and y are the centre, pause the seconds between the flash and closing
// the window as the double the float widens to, created the key's place in
// the order the buttons are made (1 is made first).
#include "app/keypad.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace keypad;
    if (argc != 2) {
        std::fprintf(stderr, "usage: keypad_table FILE\n");
        return 2;
    }
    // Every place in the order of creation is taken by exactly one key.
    int holders[count] = {};
    for (const Key& k : keys) {
        if (k.created < 1 || k.created > count || holders[k.created - 1]++) {
            std::fprintf(stderr, "keypad_table: %s: created %d is not a place of its own from 1 to %d\n", k.label,
                         k.created, count);
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "# label\tx\ty\twidth\theight\tpause\tcreated\n");
    for (int i = 0; i < count; ++i) {
        const Key& k = keys[i];
        std::fprintf(out, "%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%d\n", k.label, k.x, k.y, k.width, k.height,
                    static_cast<double>(k.closePause), k.created);
    }
    bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
