// Derivative and integral templates printed as formulas.
#pragma once

void differentialfn();      // "Diffn"
void integralfn();          // "Integral"
