// "Prime": lists and counts the primes below a bound of at most 1000.
#include "algebra/algebra.h"
#include "algebra/prime.h"

#include "common/console.h"

namespace prime {

// The sieve: each number still unmarked when it is reached is prime, and
// its multiples below its square have a smaller prime factor and are
// marked already, so striking them from the square upward is enough.
void markNonPrimes(int (&removed)[tableSize], int n)
{
    for (int j = 2; j * j < n; ++j)
        if (removed[j] == 0)
            for (int k = j * j; k < n; k += j)
                removed[k] = -1;
}

} // namespace prime

void primeno()
{
    using prime::tableSize;
    int m = 0;
    int n = console::ask<int>("Give the value of n below which you want to find primes");
    if (n <= 0 || n > tableSize) {
        console::text("Bad input");
        // Above the table there is nothing to list; 0 and below still
        // write the empty list and the count.
        if (n > tableSize)
            return;
    }
    int removed[tableSize];
    for (int i = 0; i < tableSize; ++i)
        removed[i] = 0;
    prime::markNonPrimes(removed, n);
    for (int i = 2; i < n; ++i) {
        if (removed[i] == 0) {
            m = m + 1;
            console::number(i);
            console::text(" ");
        }
    }
    console::endline();
    console::text("no. of prime before n is: ");
    console::number(m);
    console::endline();
}
