// Dialogs of the four arithmetic buttons: two numbers, then the label and
// the result with no end of line between.
#pragma once

void add();                 // "Add(+)"
void sub();                 // "Sub(-)"
void multi();               // "Multi(X)"
void div();                 // "Div(/)"
