// The models of the dialogs: for one run, what each number the dialog
// computed and printed is, and its true value. A model walks through the
// run's reads and writes as its dialog did (the same menus, choices and
// counts, all read from the run) and adds one line for each computed
// number it prints: not for a number the dialog only echoes or counts
// exactly, and, for the matrices and the templates, only where the result
// differs from the exact one. The true value is always of the numbers as
// read: the stored values, as the run records them.
#pragma once

#include "accuracy/line.h"
#include "accuracy/transcript.h"

#include <string_view>
#include <vector>

namespace accuracy {

using Lines = std::vector<Line>;
using Model = void (*)(Dialog& dialog, Lines& lines);

// The button's model, or nullptr when the label is no button's.
Model modelOf(std::string_view label);

// The models, each in the file of its kind; the table is in report.cpp.
// elementary_models.cpp: the arithmetic, the elementary functions and the
// counts.
Model arithmeticModel(std::string_view label);
Model functionModel(std::string_view label);
void factorialModel(Dialog& dialog, Lines& lines);
void nprModel(Dialog& dialog, Lines& lines);
void ncrModel(Dialog& dialog, Lines& lines);
// solver_models.cpp
void quadraticModel(Dialog& dialog, Lines& lines);
void cubicModel(Dialog& dialog, Lines& lines);
void triangleModel(Dialog& dialog, Lines& lines);
void linearModel(Dialog& dialog, Lines& lines);
// algebra_models.cpp
void complexModel(Dialog& dialog, Lines& lines);
void vectorModel(Dialog& dialog, Lines& lines);
void matrixModel(Dialog& dialog, Lines& lines);
void primeModel(Dialog& dialog, Lines& lines);
// template_models.cpp
void derivativeModel(Dialog& dialog, Lines& lines);
void integralModel(Dialog& dialog, Lines& lines);

// Helpers the models share.

// The dialogs' conversion of a double to a 32-bit int: toward zero, and
// -2147483648 outside the range or for not-a-number.
int toInt32(double v);

// v rounded to the nearest float (ties to even; beyond the largest float,
// an infinity from half an ulp above it), as the dialogs store a float.
double toFloat(double v);

// A number in the general notation with six significant digits, for the
// words of a line ("the number read, 3e+09, ...").
std::string shortText(double v);

} // namespace accuracy
