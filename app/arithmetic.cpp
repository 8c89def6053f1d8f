// Dialogs of the four arithmetic buttons: two numbers in, the result written
// after its label with no end of line.
#include "app/arithmetic.h"

#include "common/console.h"

namespace {

// The first number is the left operand. An operand whose read takes
// nothing stays 0.
void twoNumberDialog(const char* label, double (*op)(double, double))
{
    double a = console::ask<double>("Enter first number");
    double b = console::ask<double>("Enter second number");
    double c = op(a, b);
    console::text(label);
    console::number(c);
}

} // namespace

void add()
{
    twoNumberDialog("Sum is", [](double a, double b) { return a + b; });
}

void sub()
{
    twoNumberDialog("Difference is", [](double a, double b) { return a - b; });
}

void multi()
{
    twoNumberDialog("Product is", [](double a, double b) { return a * b; });
}

void div()
{
    twoNumberDialog(" is", [](double a, double b) { return a / b; });
}
