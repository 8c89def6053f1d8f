// Dialogs of the elementary-function buttons.
//
// Every dialog has the same shape: its prompts (each followed by an end of
// line), one read per prompt into a double that starts at 0, the result
// computed completely, then the label, an end of line and the value with
// nothing after it. Text a function writes while computing (the cosine's
// "0", the factorial and reciprocal messages) therefore lands right before
// the label. A read that takes nothing leaves its value at 0.
#include "mathlib/dialogs.h"

#include "common/console.h"
#include "common/int32.h"
#include "mathlib/elementary.h"

namespace {

constexpr const char* enterX = "Enter the value of x";
constexpr const char* enterN = "Enter the value of n";
constexpr const char* answerIs = "Answer is";

template <typename Result>
void writeResult(const char* label, Result r)
{
    console::text(label);
    console::endline();
    console::number(r);
}

void oneValueDialog(const char* prompt, const char* label, double (*f)(double))
{
    double v = console::ask<double>(prompt);
    double r = f(v);
    writeResult(label, r);
}

void twoValueDialog(const char* prompt1, const char* prompt2, const char* label,
                    double (*f)(double, double))
{
    double a = console::ask<double>(prompt1);
    double b = console::ask<double>(prompt2);
    double r = f(a, b);
    writeResult(label, r);
}

// The counting functions take the doubles truncated toward zero to 32 bits.
void countDialog(const char* prompt1, const char* prompt2, const char* label,
                 int (*f)(int, int))
{
    double a = console::ask<double>(prompt1);
    double b = console::ask<double>(prompt2);
    int m = f(toInt32(a), toInt32(b));
    writeResult(label, m);
}

} // namespace

void exponentialDialog() { oneValueDialog(enterX, "Exponential of x", exponentialfn); }
void logDialog() { oneValueDialog(enterX, "log of x", logarithmicfn); }
void lnDialog() { oneValueDialog(enterX, "ln of x", lnfunction); }
void powerDialog() { twoValueDialog(enterX, enterN, answerIs, powerfunction); }

void radianDialog()
{
    oneValueDialog("Enter the value of angle in degrees",
                   "The corresponding value of angle in radians is", radianfn);
}
void sineDialog() { oneValueDialog(enterX, "Sine of x", sinefunction); }
void cosineDialog() { oneValueDialog(enterX, "Cosine of x", cosinefunction); }
void tangentDialog() { oneValueDialog(enterX, "Tangent of x", tangentfunction); }

void arcsineDialog() { oneValueDialog(enterX, answerIs, sineinverse); }
void arccosineDialog() { oneValueDialog(enterX, answerIs, cosineinverse); }
void arctangentDialog() { oneValueDialog(enterX, answerIs, taninverse); }

void sinhDialog() { oneValueDialog(enterX, "sinh of x", sinhfunction); }
void coshDialog() { oneValueDialog(enterX, "cosh of x", coshfunction); }
void tanhDialog() { oneValueDialog(enterX, "tanh of x", tanhfunction); }
void arcsinhDialog() { oneValueDialog(enterX, answerIs, sinhinversefn); }
void arccoshDialog() { oneValueDialog(enterX, answerIs, coshinversefn); }
void arctanhDialog() { oneValueDialog(enterX, answerIs, tanhinversefunction); }

void factorialDialog()
{
    double v = console::ask<double>(enterN);
    int m = factorial(toInt32(v));
    writeResult("Factorial of n", m);
}

// The r of the count is prompted as x.
void nprDialog() { countDialog(enterN, enterX, answerIs, npr); }
void ncrDialog() { countDialog(enterN, "Enter the value of r", answerIs, ncr); }

void inverseDialog() { oneValueDialog(enterX, "Inverse is", inversefn); }
void modulusDialog()
{
    twoValueDialog(enterX, "Enter the value of y", "Modulus is", modulusfn);
}
