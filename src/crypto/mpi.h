// Multi-precision unsigned integers for the RSA public-key operation.
//
// A number is an array of digits, least significant first, with its digit count given to every
// operation. Digits are 64 bits wide and products are formed in 128 bits, which makes the
// public-key operation several times faster than 32-bit digits would. Numbers live in
// fixed-size arrays on the stack: a 512-bit modulus is 8 digits, MPI_MAX_DIGITS leaves one digit
// of room, and a double-length product has twice that. Nothing is allocated.
//
// Unless said otherwise an output may be the same array as an input.
#pragma once

#include <cstdint>

using MpiDigit = uint64_t;

constexpr unsigned int MPI_DIGIT_BITS = 64;
constexpr unsigned int MPI_MAX_DIGITS = 9;

// a (`digits` digits) = the `length` big-endian bytes; bytes that do not fit are ignored from
// the most significant end.
void MpiDecode(MpiDigit* a, unsigned int digits, const unsigned char* bytes, unsigned int length);

// The low `length` bytes of a, big-endian; leading bytes beyond the number are zero.
void MpiEncode(unsigned char* bytes, unsigned int length, const MpiDigit* a, unsigned int digits);

void MpiAssignZero(MpiDigit* a, unsigned int digits);
void MpiAssign(MpiDigit* a, const MpiDigit* b, unsigned int digits);

// 1, 0 or -1 as a > b, a = b, a < b.
int MpiCompare(const MpiDigit* a, const MpiDigit* b, unsigned int digits);

// Digits up to and including the highest non-zero one; 0 for zero.
unsigned int MpiSignificantDigits(const MpiDigit* a, unsigned int digits);

// Significant bits of one digit, 0 to MPI_DIGIT_BITS.
unsigned int MpiDigitBits(MpiDigit d);

// a = b - c modulo 2^(64 digits); returns the borrow, 0 or 1.
MpiDigit MpiSubtract(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int digits);

// a = b shifted by `bits` (below MPI_DIGIT_BITS) within `digits` digits; returns the bits
// shifted out. A shift of MPI_DIGIT_BITS or more does nothing and returns 0.
MpiDigit MpiShiftLeft(MpiDigit* a, const MpiDigit* b, unsigned int bits, unsigned int digits);
MpiDigit MpiShiftRight(MpiDigit* a, const MpiDigit* b, unsigned int bits, unsigned int digits);

// product[1]:product[0] = b * c.
void MpiDigitMultiply(MpiDigit product[2], MpiDigit b, MpiDigit c);

// a = b - q * d; returns the borrow digit.
MpiDigit MpiSubtractDigitMultiple(MpiDigit* a, const MpiDigit* b, MpiDigit q, const MpiDigit* d,
                                  unsigned int digits);

// a (2 * digits digits) = b * c; digits at most MPI_MAX_DIGITS.
void MpiMultiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int digits);

// q (cDigits digits) = c / d and r (dDigits digits) = c mod d; cDigits at most
// 2 * MPI_MAX_DIGITS, dDigits at most MPI_MAX_DIGITS. Nothing is written when d is zero.
void MpiDivide(MpiDigit* q, MpiDigit* r, const MpiDigit* c, unsigned int cDigits, const MpiDigit* d,
               unsigned int dDigits);

// r (dDigits digits) = c mod d, with the limits of MpiDivide.
void MpiModulo(MpiDigit* r, const MpiDigit* c, unsigned int cDigits, const MpiDigit* d,
               unsigned int dDigits);

// a = b * c mod d, all of `digits` digits; d not zero.
void MpiModMultiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, const MpiDigit* d,
                    unsigned int digits);

// a (dDigits digits) = b^c mod d, left to right in 2-bit windows; b (dDigits digits) below d,
// d not zero.
void MpiModExp(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int cDigits,
               const MpiDigit* d, unsigned int dDigits);
