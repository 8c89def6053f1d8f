// The entry point: the transcript read, the button's model run over it,
// and its lines written.
#include "accuracy/models.h"
#include "accuracy/reference.h"

#include <cstdlib>
#include <cstring>

namespace accuracy {

namespace {

// The buttons by label, each with its model (those of the arithmetic and
// elementary-function buttons come from their own tables).
struct Button {
    const char* label;
    Model model;
};

const Button buttons[] = {
    {"n!", factorialModel},
    {"nPr", nprModel},
    {"nCr", ncrModel},
    {"Quad Eqn", quadraticModel},
    {"Cubic Eqn", cubicModel},
    {"Triangle Prop", triangleModel},
    {"Linear Eqn", linearModel},
    {"Complex No", complexModel},
    {"Vectors", vectorModel},
    {"Matrix", matrixModel},
    {"Prime", primeModel},
    {"Diffn", derivativeModel},
    {"Integral", integralModel},
};

std::string report(const char* transcript)
{
    Run run;
    if (!transcript || !parse(transcript, run))
        return "calculator: the accuracy report cannot read the record of this run\n";
    if (run.button.empty())
        return "";
    const Model model = modelOf(run.button);
    if (!model)
        return "calculator: the accuracy report knows no button '" + run.button + "'\n";
    Dialog dialog(run);
    Lines lines;
    model(dialog, lines);
    if (dialog.broken())
        return "calculator: the accuracy report cannot follow this run of " + run.button + "\n";
    std::string text;
    for (const Line& line : lines)
        text += format(line);
    return text;
}

} // namespace

Model modelOf(std::string_view label)
{
    if (Model m = arithmeticModel(label))
        return m;
    if (Model m = functionModel(label))
        return m;
    for (const Button& b : buttons)
        if (label == b.label)
            return b.model;
    return nullptr;
}

} // namespace accuracy

extern "C" [[gnu::visibility("default")]] char* calculator_accuracy_report(const char* transcript)
{
    const std::string text = accuracy::report(transcript);
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
