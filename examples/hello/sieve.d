/**
 * The sieve of Eratosthenes. Its table is a module variable, so it is
 * thread-local, as D makes every module variable: the board runtime gives
 * the program's one thread its block.
 */
module sieve;

/// How many primes lie below a limit, and their sum.
struct Primes
{
    uint count;
    ulong sum;
}

enum maxLimit = 1000;

private bool[maxLimit] composite;

/// The primes below `limit` (at most maxLimit).
Primes sievePrimes(uint limit)
{
    assert(limit <= maxLimit, "limit above maxLimit");
    Primes primes;
    foreach (n; 2 .. limit)
    {
        if (composite[n])
            continue;
        ++primes.count;
        primes.sum += n;
        for (uint multiple = n * n; multiple < limit; multiple += n)
            composite[multiple] = true;
    }
    return primes;
}
