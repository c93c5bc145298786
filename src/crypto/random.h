// The cryptographically strong random source of every challenge, session key and padding.
#pragma once

// Fills `length` bytes from the kernel's random generator (getrandom(2)) and returns buffer.
// A length of 0 or less writes nothing.
unsigned char* RandomBytes(unsigned char* buffer, int length);
