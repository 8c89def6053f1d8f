// Complex numbers, vectors, integer matrices and primes.
#pragma once

void complexno();           // "Complex No"
void vectorfn();            // "Vectors"
void matrixfn();            // "Matrix"
void primeno();             // "Prime"
