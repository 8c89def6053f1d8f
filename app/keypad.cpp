#include "app/keypad.h"

#include "algebra/algebra.h"
#include "app/arithmetic.h"
#include "calculus/calculus.h"
#include "mathlib/dialogs.h"
#include "solvers/solvers.h"

namespace keypad {

namespace {

void triangleDialog()
{
    // The coordinates are read afresh by the dialog; these only stand in
    // after a failed read.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    trianglefn(x1, y1, x2, y2, x3, y3);
}

constexpr float flashPause = 0.2f;

} // namespace

const std::array<Key, count> keys = {{
    {"Add(+)", 50, 50, 50, 50, flashPause, [] { add(); }},
    {"Sub(-)", 150, 50, 50, 50, flashPause, [] { sub(); }},
    {"Multi(X)", 250, 50, 50, 50, flashPause, [] { multi(); }},
    {"Div(/)", 350, 50, 50, 50, flashPause, [] { div(); }},
    {"n!", 450, 50, 50, 50, flashPause, factorialDialog},
    {"e^x", 50, 150, 50, 50, flashPause, exponentialDialog},
    {"log", 150, 150, 50, 50, flashPause, logDialog},
    {"ln", 250, 150, 50, 50, flashPause, lnDialog},
    {"Rad", 350, 150, 50, 50, flashPause, radianDialog},
    {"x^n", 450, 150, 50, 50, flashPause, powerDialog},
    {"sin", 50, 250, 50, 50, flashPause, sineDialog},
    {"cos", 150, 250, 50, 50, flashPause, cosineDialog},
    {"tan", 250, 250, 50, 50, flashPause, tangentDialog},
    {"nPr", 350, 225, 50, 25, flashPause, nprDialog},
    {"Matrix", 450, 250, 50, 50, flashPause, matrixfn},
    {"arcsin", 50, 350, 50, 50, flashPause, arcsineDialog},
    {"arccos", 150, 350, 50, 50, flashPause, arccosineDialog},
    {"arctan", 250, 350, 50, 50, flashPause, arctangentDialog},
    {"Inverse", 350, 350, 50, 50, flashPause, inverseDialog},
    {"|x|", 450, 350, 50, 50, flashPause, modulusDialog},
    {"sinh", 50, 450, 50, 50, flashPause, sinhDialog},
    {"cosh", 150, 450, 50, 50, flashPause, coshDialog},
    {"tanh", 250, 450, 50, 50, flashPause, tanhDialog},
    {"Quad Eqn", 350, 450, 50, 50, flashPause, quadraticDialog},
    {"Vectors", 450, 450, 50, 50, flashPause, vectorfn},
    {"arcsinh", 50, 550, 50, 50, flashPause, arcsinhDialog},
    {"arccosh", 150, 550, 50, 50, flashPause, arccoshDialog},
    {"arctanh", 250, 550, 50, 50, flashPause, arctanhDialog},
    {"Cubic Eqn", 350, 550, 50, 50, flashPause, cubicDialog},
    {"Triangle Prop", 450, 550, 50, 50, 0.1f, triangleDialog},
    {"Diffn", 50, 650, 50, 50, flashPause, differentialfn},
    {"Integral", 150, 650, 50, 50, flashPause, integralfn},
    {"Prime", 250, 650, 50, 50, flashPause, primeno},
    {"Linear Eqn", 350, 650, 50, 50, flashPause, lineareqn},
    {"Complex No", 450, 650, 50, 50, flashPause, complexno},
    {"nCr", 350, 275, 50, 25, flashPause, ncrDialog},
}};

const std::array<int, count> creationOrder = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 35, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
};

bool hits(const Key& key, int cx, int cy)
{
    double halfW = key.width / 2;
    double halfH = key.height / 2;
    return cx >= key.x - halfW && cx <= key.x + halfW && cy >= key.y - halfH && cy <= key.y + halfH;
}

} // namespace keypad
