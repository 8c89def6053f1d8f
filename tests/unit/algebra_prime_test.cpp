// The sieve of the "Prime" dialog against the division marking it
// replaced: the same table, entry by entry, for every bound it accepts.
#include "algebra/prime.h"
#include "tools/reference/prime_reference.h"

#include <gtest/gtest.h>

namespace {

TEST(PrimeMarking, SieveLeavesTheTableOfDivisionForEveryBound)
{
    for (int n = 0; n <= prime::tableSize; ++n) {
        int sieved[prime::tableSize] = {};
        int divided[prime::tableSize] = {};
        prime::markNonPrimes(sieved, n);
        reference::markByDivision(divided, n);
        for (int k = 0; k < prime::tableSize; ++k)
            ASSERT_EQ(sieved[k], divided[k]) << "entry " << k << " for n = " << n;
    }
}

// The dialog's rule itself, so that the reference cannot drift: entry k
// below n is 0 exactly when k is prime, every other entry untouched.
TEST(PrimeMarking, ZeroExactlyAtThePrimesBelowTheBound)
{
    int removed[prime::tableSize] = {};
    prime::markNonPrimes(removed, prime::tableSize);
    int primes = 0;
    for (int k = 2; k < prime::tableSize; ++k) {
        bool isPrime = true;
        for (int d = 2; d * d <= k; ++d)
            isPrime = isPrime && k % d != 0;
        EXPECT_EQ(removed[k] == 0, isPrime) << k;
        primes += isPrime;
    }
    EXPECT_EQ(removed[0], 0);
    EXPECT_EQ(removed[1], 0);
    EXPECT_EQ(primes, 168);
}

} // namespace
