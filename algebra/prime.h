// The marking table of the "Prime" dialog.
#pragma once

namespace prime {

constexpr int tableSize = 1000;

// Sets entry k to -1 for every k with 2 <= k < n that is not prime, and
// touches no other entry: afterwards entry k (2 <= k < n) is 0 exactly when
// k is prime, given a table of zeros. n is at most tableSize; any n below
// 5 marks nothing.
void markNonPrimes(int (&removed)[tableSize], int n);

} // namespace prime
