/**
 * The example program for the Wii-class board: it greets from the board it
 * was built for (as the D versions and, through board.c, the C macros of the
 * board option say), counts the primes below 1000 with the D module sieve,
 * lets board.c print the figures, and exits with the number of primes.
 *
 * Build it with the kit: kiln -mrvl -O2 -o hello.elf main.d sieve.d board.c
 */
module main;

import kiln.libc : printf;
import sieve : sievePrimes;

extern (C) const(char)* board_name();
extern (C) void board_report(const(char)* what, long value);

extern (C) int main()
{
    version (HW_RVL)
        enum built = "Wii-class";
    else version (HW_DOL)
        enum built = "GameCube-class";
    else
        enum built = "generic EABI";

    printf("Hello from Kiln on the %s board (D was built for: %.*s)\n",
           board_name(), cast(int) built.length, built.ptr);
    const primes = sievePrimes(1000);
    board_report("primes below 1000", primes.count);
    board_report("their sum", primes.sum);
    return cast(int) primes.count;
}
