// One line of the report: a number the dialog printed beside the true value
// of the same quantity, and what made the difference.
#pragma once

#include "accuracy/interval.h"

#include <functional>
#include <string>

namespace accuracy {

// The type that held a result: its ulp, and how it is written.
enum class Type { double_, float_, int_ };

// A number as the dialog held it (a float widened, an int converted: both
// exactly) and printed it, and the type that held it.
struct Held {
    double value;
    Type type;
};

// The true value, worked out at precision() (the report raises the
// precision and asks again until every figure of the line is decided).
using Truth = std::function<Interval()>;

struct Line {
    std::string name;   // which number: "Cosine of x", "X[2]"
    Held held;
    Truth truth;
    std::string cause;  // what made it, after "; "
    // A line its model wrote whole (for what is no number, as a cubic's
    // kind of roots), "calculator: " and "\n" left to format; empty for
    // the others.
    std::string whole = {};
};

// The line as the report writes it, "calculator: " first and "\n" last:
//
//   calculator: NAME: printed P, true T, relative error R (U ulp of a TYPE); CAUSE
//
// T is the true value correctly rounded to six significant digits, or to
// more when those agree with the held value's (the held value is then shown
// to as many, "(held H)", and both with every digit, zeros too); R is (held - true) / true to two digits, the
// absolute error where the true value is 0; U is |held - true| over the
// ulp of the held type at the true value, to two digits, none where the
// true value is 0. An int has its
// exact difference in place of U. No error figures for a held value that
// is infinite or not a number, nor where there is no true value (which the
// line says instead).
std::string format(const Line& line);

// The true value correctly rounded to six significant digits (or "no value"
// and the reason), for text inside a line.
std::string sixDigits(const Truth& truth);

// The sign of the true value, +1, -1 or 0, raising the precision until it
// is decided; 2 when there is no value or it cannot be decided.
int decidedSign(const Truth& truth);

// The number as the dialog wrote it: six significant digits, general
// notation, "nan" for every not-a-number.
std::string printed(Held held);

} // namespace accuracy
