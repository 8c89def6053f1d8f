// The four arithmetic dialogs: two numbers in, the result written after its
// label with no end of line. Each returns the result it wrote.
#pragma once

double add();
double sub();
double multi();
double div();
