// The cryptographically strong random source of every challenge, session key and padding.
#pragma once

// Fills `length` bytes from the kernel's random generator (getrandom(2)) and returns buffer.
// A length of 0 or less writes nothing. Interrupted and short reads are continued; should the
// kernel refuse outright, the program stops rather than run with predictable keys.
unsigned char* RandomBytes(unsigned char* buffer, int length);
