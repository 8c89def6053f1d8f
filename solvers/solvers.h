// Equation and geometry solvers and their dialogs.
#pragma once

// Writes the roots of a*x^2 + b*x + c = 0 itself.
void quadratic_eq_soln(double a, double b, double c);
// Writes one sentence classifying the roots of a*x^3 + b*x^2 + c*x + d = 0.
void cubicrootsequation(float a, float b, float c, float d);
// The triangle dialog; the six coordinates are read afresh from the console.
void trianglefn(double x1, double y1, double x2, double y2, double x3, double y3);

void quadraticDialog();     // "Quad Eqn"
void cubicDialog();         // "Cubic Eqn"
void triangleDialog();      // "Triangle Prop"
void lineareqn();           // "Linear Eqn"
