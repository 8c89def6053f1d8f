// Placeholder bodies; the solver dialogs are not built yet.
#include "solvers/solvers.h"

double quadratic_eq_soln(double, double, double) { return 0; }
void cubicrootsequation(float, float, float, float) {}
double trianglefn(double, double, double, double, double, double) { return 0; }
void lineareqn() {}
void quadraticDialog() {}
void cubicDialog() {}
