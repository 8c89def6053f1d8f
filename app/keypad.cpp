#include "app/keypad.h"

#include "algebra/algebra.h"
#include "calculus/calculus.h"
#include "mathlib/dialogs.h"
#include "solvers/solvers.h"

namespace keypad {

const std::array<Key, count> keys = {{
    {"Add(+)", 50, 50, 50, 50, add},
    {"Sub(-)", 150, 50, 50, 50, sub},
    {"Multi(X)", 250, 50, 50, 50, multi},
    {"Div(/)", 350, 50, 50, 50, div},
    {"n!", 450, 50, 50, 50, factorialDialog},
    {"e^x", 50, 150, 50, 50, exponentialDialog},
    {"log", 150, 150, 50, 50, logDialog},
    {"ln", 250, 150, 50, 50, lnDialog},
    {"Rad", 350, 150, 50, 50, radianDialog},
    {"x^n", 450, 150, 50, 50, powerDialog},
    {"sin", 50, 250, 50, 50, sineDialog},
    {"cos", 150, 250, 50, 50, cosineDialog},
    {"tan", 250, 250, 50, 50, tangentDialog},
    {"nPr", 350, 225, 50, 25, nprDialog},
    {"Matrix", 450, 250, 50, 50, matrixfn},
    {"arcsin", 50, 350, 50, 50, arcsineDialog},
    {"arccos", 150, 350, 50, 50, arccosineDialog},
    {"arctan", 250, 350, 50, 50, arctangentDialog},
    {"Inverse", 350, 350, 50, 50, inverseDialog},
    {"|x|", 450, 350, 50, 50, modulusDialog},
    {"sinh", 50, 450, 50, 50, sinhDialog},
    {"cosh", 150, 450, 50, 50, coshDialog},
    {"tanh", 250, 450, 50, 50, tanhDialog},
    {"Quad Eqn", 350, 450, 50, 50, quadraticDialog},
    {"Vectors", 450, 450, 50, 50, vectorfn},
    {"arcsinh", 50, 550, 50, 50, arcsinhDialog},
    {"arccosh", 150, 550, 50, 50, arccoshDialog},
    {"arctanh", 250, 550, 50, 50, arctanhDialog},
    {"Cubic Eqn", 350, 550, 50, 50, cubicDialog},
    {"Triangle Prop", 450, 550, 50, 50, triangleDialog, triangleClosePause},
    {"Diffn", 50, 650, 50, 50, differentialfn},
    {"Integral", 150, 650, 50, 50, integralfn},
    {"Prime", 250, 650, 50, 50, primeno},
    {"Linear Eqn", 350, 650, 50, 50, lineareqn},
    {"Complex No", 450, 650, 50, 50, complexno},
    {"nCr", 350, 275, 50, 25, ncrDialog},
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
