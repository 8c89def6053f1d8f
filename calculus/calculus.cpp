// Placeholder bodies; the template dialogs are not built yet.
#include "calculus/calculus.h"

void differentialfn() {}
void integralfn() {}
