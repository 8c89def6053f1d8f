#include "app/arithmetic.h"

#include "common/console.h"

#include <iostream>

namespace {

// Prompts for two numbers, applies op with the first number on the left and
// writes label and result. An operand whose read takes nothing stays 0.
double twoNumberDialog(const char* label, double (*op)(double, double))
{
    double a = 0;
    double b = 0;
    console::line("Enter first number");
    std::cin >> a;
    console::line("Enter second number");
    std::cin >> b;
    double c = op(a, b);
    console::text(label);
    console::number(c);
    return c;
}

} // namespace

double add()
{
    return twoNumberDialog("Sum is", [](double a, double b) { return a + b; });
}

double sub()
{
    return twoNumberDialog("Difference is", [](double a, double b) { return a - b; });
}

double multi()
{
    return twoNumberDialog("Product is", [](double a, double b) { return a * b; });
}

double div()
{
    return twoNumberDialog(" is", [](double a, double b) { return a / b; });
}
