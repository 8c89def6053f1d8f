/*
 * Holds the table that ties each button's label and face to its dialog, and derives the creation
 * order and the hit test from it. A row's position is its index for testing and for moving the
 * keyboard focus, while its created number alone decides when the button is made. The caller runs
 * the dialog of every face hit, so faces must not overlap.
 */
#include "app/keypad.h"

#include "algebra/algebra.h"
#include "app/arithmetic.h"
#include "calculus/calculus.h"
#include "mathlib/dialogs.h"
#include "solvers/solvers.h"

namespace keypad {

// There must be count rows: one too few would be filled in with a null dialog and a created of 0.
const std::array<Key, count> keys = {{
    {"Add(+)", 50, 50, 50, 50, add, 1},
    {"Sub(-)", 150, 50, 50, 50, sub, 2},
    {"Multi(X)", 250, 50, 50, 50, multi, 3},
    {"Div(/)", 350, 50, 50, 50, div, 4},
    {"n!", 450, 50, 50, 50, factorialDialog, 5},
    {"e^x", 50, 150, 50, 50, exponentialDialog, 6},
    {"log", 150, 150, 50, 50, logDialog, 7},
    {"ln", 250, 150, 50, 50, lnDialog, 8},
    {"Rad", 350, 150, 50, 50, radianDialog, 9},
    {"x^n", 450, 150, 50, 50, powerDialog, 10},
    {"sin", 50, 250, 50, 50, sineDialog, 11},
    {"cos", 150, 250, 50, 50, cosineDialog, 12},
    {"tan", 250, 250, 50, 50, tangentDialog, 13},
    {"nPr", 350, 225, 50, 25, nprDialog, 14},
    {"Matrix", 450, 250, 50, 50, matrixfn, 16},
    {"arcsin", 50, 350, 50, 50, arcsineDialog, 17},
    {"arccos", 150, 350, 50, 50, arccosineDialog, 18},
    {"arctan", 250, 350, 50, 50, arctangentDialog, 19},
    {"Inverse", 350, 350, 50, 50, inverseDialog, 20},
    {"|x|", 450, 350, 50, 50, modulusDialog, 21},
    {"sinh", 50, 450, 50, 50, sinhDialog, 22},
    {"cosh", 150, 450, 50, 50, coshDialog, 23},
    {"tanh", 250, 450, 50, 50, tanhDialog, 24},
    {"Quad Eqn", 350, 450, 50, 50, quadraticDialog, 25},
    {"Vectors", 450, 450, 50, 50, vectorfn, 26},
    {"arcsinh", 50, 550, 50, 50, arcsinhDialog, 27},
    {"arccosh", 150, 550, 50, 50, arccoshDialog, 28},
    {"arctanh", 250, 550, 50, 50, arctanhDialog, 29},
    {"Cubic Eqn", 350, 550, 50, 50, cubicDialog, 30},
    {"Triangle Prop", 450, 550, 50, 50, triangleDialog, 31, triangleClosePause},
    {"Diffn", 50, 650, 50, 50, differentialfn, 32},
    {"Integral", 150, 650, 50, 50, integralfn, 33},
    {"Prime", 250, 650, 50, 50, primeno, 34},
    {"Linear Eqn", 350, 650, 50, 50, lineareqn, 35},
    {"Complex No", 450, 650, 50, 50, complexno, 36},
    {"nCr", 350, 275, 50, 25, ncrDialog, 15},
}};

std::array<int, count> creationOrder()
{
    std::array<int, count> order{};
    // Inverts the created column: "nCr", index 35 with created 15, lands in order[14]. The numbers
    // must be 1 to count, once each; a repeat would leave another slot at 0, a second "Add(+)",
    // and a 0 would write before the array.
    for (int i = 0; i < count; ++i)
        order[keys[i].created - 1] = i;
    return order;
}

bool hits(const Key& key, int cx, int cy)
{
    double halfW = key.width / 2;
    // For "nCr", 25 high around y = 275, this is 12.5: the face spans 262.5 to 287.5, so rows 263
    // to 287 hit.
    double halfH = key.height / 2;
    return cx >= key.x - halfW && cx <= key.x + halfW && cy >= key.y - halfH && cy <= key.y + halfH;
}

} // namespace keypad
