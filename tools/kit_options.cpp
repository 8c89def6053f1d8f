// Writes the manual page with the kits' options in it, from the table of
// kits, so that the manual's OPTIONS list what --help lists:
//
//   kit_options SOURCE OUTPUT
//
// SOURCE is the page with one line ".\" @KIT_OPTIONS@" where the options go;
// each becomes ".TP", the option (and its argument) in bold (italic), and its
// line of help as a sentence.
#include "common/fail.h"
#include "platform/kit_choice.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Text as roff shows it: hyphens as the minus of options, backslashes kept.
std::string roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string options()
{
    std::string out;
    for (const canvas::KitOption& o : canvas::kitOptions()) {
        out += ".TP\n";
        if (o.argument)
            out += ".BI " + roff(o.option) + " \" " + o.argument + "\"\n";
        else
            out += ".B " + roff(o.option) + "\n";
        std::string help = o.help;
        if (!help.empty() && help[0] >= 'a' && help[0] <= 'z')
            help[0] = static_cast<char>(help[0] - 'a' + 'A');
        out += roff(help) + ".\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    console::setProgramName("kit_options");
    if (argc != 3)
        console::fail(2, "usage: kit_options SOURCE OUTPUT");
    std::ifstream in(argv[1]);
    if (!in)
        console::fail(1, std::string(argv[1]) + ": cannot be read");
    const std::string marker = ".\\\" @KIT_OPTIONS@";
    std::ostringstream page;
    std::string line;
    int found = 0;
    while (std::getline(in, line)) {
        if (line == marker) {
            page << options();
            ++found;
        } else {
            page << line << '\n';
        }
    }
    if (found != 1)
        console::fail(1, std::string(argv[1]) + ": no line " + marker + " (or more than one)");
    std::ofstream out(argv[2]);
    out << page.str();
    out.close();
    if (!out)
        console::fail(1, std::string(argv[2]) + ": write error");
    return 0;
}
