// Dialogs of the arithmetic and elementary-function buttons.
#pragma once

// Two numbers, then the label and the result with no end of line between.
void add();                 // "Add(+)"
void sub();                 // "Sub(-)"
void multi();               // "Multi(X)"
void div();                 // "Div(/)"

// Prompt, read, compute, then the label, an end of line and the value.
void exponentialDialog();   // "e^x"
void logDialog();           // "log"
void lnDialog();            // "ln"
void powerDialog();         // "x^n"
void radianDialog();        // "Rad"
void sineDialog();          // "sin"
void cosineDialog();        // "cos"
void tangentDialog();       // "tan"
void arcsineDialog();       // "arcsin"
void arccosineDialog();     // "arccos"
void arctangentDialog();    // "arctan"
void sinhDialog();          // "sinh"
void coshDialog();          // "cosh"
void tanhDialog();          // "tanh"
void arcsinhDialog();       // "arcsinh"
void arccoshDialog();       // "arccosh"
void arctanhDialog();       // "arctanh"
void factorialDialog();     // "n!"
void nprDialog();           // "nPr"
void ncrDialog();           // "nCr"
void inverseDialog();       // "Inverse"
void modulusDialog();       // "|x|"
