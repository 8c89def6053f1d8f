// The build-time programs that write a file from the program's tables
// (the manual page, the shell's completion) fill a template: each marker,
// a whole line of it that stands exactly once, becomes its text; every
// other line is copied. A missing or repeated marker, an unreadable
// template or a failed write ends the program with status 1.
#pragma once

#include "common/fail.h"

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace tools {

struct Marker {
    const char* line;      // the marker's whole line in the template
    std::string (*text)(); // what stands there instead, its lines ended
};

inline void fillTemplate(const char* source, const char* output, std::initializer_list<Marker> markers)
{
    std::ifstream in(source);
    if (!in)
        console::fail(1, std::string(source) + ": cannot be read");
    std::ostringstream filled;
    std::string line;
    std::vector<int> found(markers.size());
    while (std::getline(in, line)) {
        std::size_t i = 0;
        for (const Marker& m : markers) {
            if (line == m.line)
                break;
            ++i;
        }
        if (i < markers.size()) {
            filled << markers.begin()[i].text();
            ++found[i];
        } else {
            filled << line << '\n';
        }
    }
    std::size_t i = 0;
    for (const Marker& m : markers)
        if (found[i++] != 1)
            console::fail(1, std::string(source) + ": no line " + m.line + " (or more than one)");
    std::ofstream out(output);
    out << filled.str();
    out.close();
    if (!out)
        console::fail(1, std::string(output) + ": write error");
}

} // namespace tools
