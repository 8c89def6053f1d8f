// Writes the bash completion of the calculator from the program's own
// tables, so that a new button or option completes with no edit here:
//
//   bash_completion SOURCE OUTPUT
//
// SOURCE is the completion script with one line "    # @TABLES@", which
// becomes the arrays the script completes from (every option of --help;
// those that take a button, and those that take another argument; every
// button's label, then the numbers --list gives them), and one line
// "# @GENERATED@", which says where the file comes from.
#include "app/keypad.h"
#include "app/options.h"
#include "common/fail.h"
#include "platform/kit_choice.h"
#include "tools/template_file.h"

#include <string>
#include <vector>

namespace {

// The word as bash reads it back: within single quotes, each quote in it
// closed, escaped and opened again.
std::string quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string array(const std::string& name, const std::vector<std::string>& words)
{
    std::string out = "    local " + name + "=(";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += ' ';
        out += quoted(words[i]);
    }
    return out + ")\n";
}

std::string tables()
{
    std::vector<std::string> optionWords, buttonOptions, argumentOptions, buttons;
    for (const canvas::KitOption& o : canvas::kitOptions()) {
        if (!o.argument) {
            optionWords.push_back(o.option);
            continue;
        }
        optionWords.push_back(std::string(o.option) + "=");
        (std::string(o.argument) == "BUTTON" ? buttonOptions : argumentOptions).push_back(o.option);
    }
    for (const char* o : options::programOptionNames())
        optionWords.push_back(o);
    for (const keypad::Key& k : keypad::keys)
        buttons.push_back(k.label);
    for (int i = 1; i <= keypad::count; ++i)
        buttons.push_back(std::to_string(i));
    return array("options", optionWords) + array("button_options", buttonOptions) +
           array("argument_options", argumentOptions) + array("buttons", buttons);
}

std::string generated()
{
    return "# Written by the build from the keypad table and the table of options.\n";
}

} // namespace

int main(int argc, char** argv)
{
    console::setProgramName("bash_completion");
    if (argc != 3)
        console::fail(2, "usage: bash_completion SOURCE OUTPUT");
    tools::fillTemplate(argv[1], argv[2], {{"    # @TABLES@", tables}, {"# @GENERATED@", generated}});
    return 0;
}
