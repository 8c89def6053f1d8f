// The reference as the native program has it: the module accuracy,
// loaded the first time a report is asked for.
#include "app/report.h"

#include "accuracy/reference.h"
#include "common/module.h"

#include <cstdlib>

namespace report {

bool reference(const std::string& transcript, std::string& lines, std::string& why)
{
    using Entry = decltype(&calculator_accuracy_report);
    const auto entry = reinterpret_cast<Entry>(module::load("accuracy", "calculator_accuracy_report", why));
    if (!entry)
        return false;
    char* text = entry(transcript.c_str());
    if (!text) {
        why = "the reference ran out of memory";
        return false;
    }
    lines = text;
    std::free(text);
    return true;
}

} // namespace report
