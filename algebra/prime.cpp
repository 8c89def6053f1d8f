// "Prime": lists and counts the primes below a bound of at most 1000.
#include "algebra/algebra.h"

#include "common/console.h"
#include "common/prompt.h"

namespace {

constexpr int tableSize = 1000;

} // namespace

void primeno()
{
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
    // Every j, prime or not, against every k above it, by division.
    for (int j = 2; j < n; ++j)
        for (int k = j + 1; k < n; ++k)
            if (k % j == 0)
                removed[k] = -1;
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
