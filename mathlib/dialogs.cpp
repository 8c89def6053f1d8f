// Placeholder bodies; the elementary-function dialogs are not built yet.
#include "mathlib/dialogs.h"

void exponentialDialog() {}
void logDialog() {}
void lnDialog() {}
void powerDialog() {}
void radianDialog() {}
void sineDialog() {}
void cosineDialog() {}
void tangentDialog() {}
void arcsineDialog() {}
void arccosineDialog() {}
void arctangentDialog() {}
void sinhDialog() {}
void coshDialog() {}
void tanhDialog() {}
void arcsinhDialog() {}
void arccoshDialog() {}
void arctanhDialog() {}
void factorialDialog() {}
void nprDialog() {}
void ncrDialog() {}
void inverseDialog() {}
void modulusDialog() {}
