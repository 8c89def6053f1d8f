// Writes the manual page with the kits' options in it, from the table of
// kits, so that the manual's SYNOPSIS and OPTIONS list what --help lists:
//
//   kit_options SOURCE OUTPUT
//
// SOURCE is the page with one line ".\" @KIT_SYNOPSIS@" and one line
// ".\" @KIT_OPTIONS@". The first becomes the synopsis lines of the kits:
// those without an argument as one choice in brackets, then each with an
// argument on a line of its own. The second becomes, for each option, ".TP",
// the option (and its argument) in bold (italic), and its line of help as a
// sentence.
#include "common/fail.h"
#include "platform/kit_choice.h"
#include "tools/template_file.h"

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

std::string synopsis()
{
    std::string choices, withArgument;
    for (const canvas::KitOption& o : canvas::kitOptions()) {
        if (o.argument) {
            withArgument += ".B calculator\n.BI " + roff(o.option) + " \" " + o.argument + "\"\n.br\n";
        } else {
            choices += choices.empty() ? ".RB [ " : " \" | \" ";
            choices += roff(o.option);
        }
    }
    if (!choices.empty())
        choices = ".B calculator\n" + choices + " ]\n.br\n";
    return choices + withArgument;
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
    tools::fillTemplate(argv[1], argv[2], {{".\\\" @KIT_SYNOPSIS@", synopsis}, {".\\\" @KIT_OPTIONS@", options}});
    return 0;
}
