// Placeholder bodies; the algebra dialogs are not built yet.
#include "algebra/algebra.h"

void complexno() {}
void vectorfn() {}
void matrixfn() {}
void primeno() {}
