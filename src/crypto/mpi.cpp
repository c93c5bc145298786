#include "crypto/mpi.h"

#include <algorithm>
#include <bit>

namespace {

__extension__ typedef unsigned __int128 DoubleDigit;

constexpr unsigned int kMaxProductDigits = 2 * MPI_MAX_DIGITS;

MpiDigit High(DoubleDigit x) {
    return static_cast<MpiDigit>(x >> MPI_DIGIT_BITS);
}
MpiDigit Low(DoubleDigit x) {
    return static_cast<MpiDigit>(x);
}
DoubleDigit Join(MpiDigit high, MpiDigit low) {
    return DoubleDigit(high) << MPI_DIGIT_BITS | low;
}

MpiDigit Add(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int digits) {
    MpiDigit carry = 0;
    for (unsigned int i = 0; i < digits; ++i) {
        DoubleDigit sum = DoubleDigit(b[i]) + c[i] + carry;
        a[i] = Low(sum);
        carry = High(sum);
    }
    return carry;
}

// product (zero on entry, 2 * digits digits) = b * b. Each cross product b[i] * b[j] appears
// twice in a square: it is added once, the sum doubled, then the squares of the digits added,
// which saves almost half the multiplications.
void Square(MpiDigit* product, const MpiDigit* b, unsigned int digits) {
    for (unsigned int i = 0; i < digits; ++i) {
        MpiDigit carry = 0;
        for (unsigned int j = i + 1; j < digits; ++j) {
            DoubleDigit p = DoubleDigit(b[i]) * b[j] + product[i + j] + carry;
            product[i + j] = Low(p);
            carry = High(p);
        }
        product[i + digits] = carry;
    }
    MpiShiftLeft(product, product, 1, 2 * digits);
    MpiDigit carry = 0;
    for (unsigned int i = 0; i < digits; ++i) {
        DoubleDigit square = DoubleDigit(b[i]) * b[i];
        DoubleDigit low = DoubleDigit(product[2 * i]) + Low(square) + carry;
        product[2 * i] = Low(low);
        DoubleDigit high = DoubleDigit(product[2 * i + 1]) + High(square) + High(low);
        product[2 * i + 1] = Low(high);
        carry = High(high);
    }
}

// A divisor made ready once for many divisions: shifted left until its top bit is set, with the
// reciprocal of its top digit, so that each quotient digit is estimated by multiplications
// instead of a slow 128-bit division.
struct Divisor {
    MpiDigit digits[MPI_MAX_DIGITS]; // the divisor shifted left by `shift`
    unsigned int length;             // its significant digits
    unsigned int shift;
    MpiDigit reciprocal; // floor((2^128 - 1) / top digit) - 2^64
};

// d must not be zero.
void PrepareDivisor(Divisor& divisor, const MpiDigit* d, unsigned int dDigits) {
    divisor.length = MpiSignificantDigits(d, dDigits);
    divisor.shift = MPI_DIGIT_BITS - MpiDigitBits(d[divisor.length - 1]);
    MpiShiftLeft(divisor.digits, d, divisor.shift, divisor.length);
    MpiDigit top = divisor.digits[divisor.length - 1];
    divisor.reciprocal = Low(Join(~top, ~MpiDigit(0)) / top);
}

// high:low divided by the normalised digit `top`, with high below top (N. Moeller and
// T. Granlund, "Improved division by invariant integers", 2011, algorithm 4).
MpiDigit DivideByTop(MpiDigit high, MpiDigit low, MpiDigit top, MpiDigit reciprocal,
                     MpiDigit& remainder) {
    DoubleDigit estimate = DoubleDigit(reciprocal) * high + Join(high + 1, low);
    MpiDigit q = High(estimate);
    MpiDigit r = low - q * top;
    if (r > Low(estimate)) {
        --q;
        r += top;
    }
    if (r >= top) {
        ++q;
        r -= top;
    }
    remainder = r;
    return q;
}

// One quotient digit of the window (divisor length + 1 digits, below divisor * 2^64): the window
// keeps the remainder. Knuth's estimate from the top two digits, refined with the divisor's second
// digit, is at most one too large, and that rarely; then the divisor is added back once.
MpiDigit DivideWindow(const Divisor& divisor, MpiDigit* window) {
    const unsigned int n = divisor.length;
    const MpiDigit top = divisor.digits[n - 1];
    MpiDigit q;
    MpiDigit r;
    bool remainderOverflow = false;
    if (window[n] == top) {
        q = ~MpiDigit(0);
        r = window[n - 1] + top;
        remainderOverflow = r < top;
    } else {
        q = DivideByTop(window[n], window[n - 1], top, divisor.reciprocal, r);
    }
    if (n >= 2) {
        const MpiDigit second = divisor.digits[n - 2];
        while (!remainderOverflow && DoubleDigit(q) * second > Join(r, window[n - 2])) {
            --q;
            r += top;
            remainderOverflow = r < top;
        }
    }
    MpiDigit borrow = MpiSubtractDigitMultiple(window, window, q, divisor.digits, n);
    if (borrow > window[n]) {
        --q;
        borrow -= Add(window, window, divisor.digits, n);
    }
    window[n] -= borrow;
    return q;
}

// Divides the number in work[0, length) by the divisor: the quotient digits go to `quotient`
// (length + 1 digits, when not null), the remainder is left in work[0, divisor length). work
// has room for length + 1 digits, and length is at least the divisor's length.
void DivideInPlace(const Divisor& divisor, MpiDigit* quotient, MpiDigit* work,
                   unsigned int length) {
    const unsigned int n = divisor.length;
    work[length] = MpiShiftLeft(work, work, divisor.shift, length);
    for (unsigned int i = length - n + 1; i-- > 0;) {
        MpiDigit q = DivideWindow(divisor, work + i);
        if (quotient != nullptr) {
            quotient[i] = q;
        }
    }
    MpiShiftRight(work, work, divisor.shift, n);
}

// r (rDigits digits) = the remainder left in work by DivideInPlace.
void TakeRemainder(const Divisor& divisor, MpiDigit* r, unsigned int rDigits,
                   const MpiDigit* work) {
    const unsigned int n = divisor.length < rDigits ? divisor.length : rDigits;
    MpiAssign(r, work, n);
    MpiAssignZero(r + n, rDigits - n);
}

// q (cDigits digits, when not null) = c / divisor and r (rDigits digits) = c mod divisor.
void DivideBy(const Divisor& divisor, MpiDigit* q, MpiDigit* r, unsigned int rDigits,
              const MpiDigit* c, unsigned int cDigits) {
    MpiDigit work[kMaxProductDigits + 1] = {};
    MpiDigit quotient[kMaxProductDigits + 1] = {};
    const unsigned int length = std::max(MpiSignificantDigits(c, cDigits), divisor.length);
    MpiAssign(work, c, MpiSignificantDigits(c, cDigits));
    DivideInPlace(divisor, q != nullptr ? quotient : nullptr, work, length);
    if (q != nullptr) {
        MpiAssign(q, quotient, cDigits);
    }
    TakeRemainder(divisor, r, rDigits, work);
}

// product (2 * digits digits) = b * c, schoolbook, one row per significant digit of b.
void MultiplyInto(MpiDigit* product, const MpiDigit* b, const MpiDigit* c, unsigned int digits) {
    MpiAssignZero(product, 2 * digits);
    if (b == c) {
        Square(product, b, MpiSignificantDigits(b, digits));
        return;
    }
    const unsigned int bDigits = MpiSignificantDigits(b, digits);
    const unsigned int cDigits = MpiSignificantDigits(c, digits);
    for (unsigned int i = 0; i < bDigits; ++i) {
        MpiDigit carry = 0;
        for (unsigned int j = 0; j < cDigits; ++j) {
            DoubleDigit p = DoubleDigit(b[i]) * c[j] + product[i + j] + carry;
            product[i + j] = Low(p);
            carry = High(p);
        }
        product[i + cDigits] = carry;
    }
}

// The product is reduced where it was made: no copies in the loop of the exponentiation.
void ModMultiply(const Divisor& divisor, MpiDigit* a, const MpiDigit* b, const MpiDigit* c,
                 unsigned int digits) {
    MpiDigit work[kMaxProductDigits + 1];
    MultiplyInto(work, b, c, digits);
    const unsigned int length = std::max(MpiSignificantDigits(work, 2 * digits), divisor.length);
    DivideInPlace(divisor, nullptr, work, length);
    TakeRemainder(divisor, a, digits, work);
}

// Residues modulo d kept as they are, reduced by long division: works for every modulus.
class DivisionResidues {
public:
    DivisionResidues(const MpiDigit* d, unsigned int digits) : m_digits(digits) {
        PrepareDivisor(m_divisor, d, digits);
    }
    unsigned int Digits() const { return m_digits; }
    void Enter(MpiDigit* a, const MpiDigit* b) const { MpiAssign(a, b, m_digits); }
    void Multiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c) const {
        ModMultiply(m_divisor, a, b, c, m_digits);
    }
    void Leave(MpiDigit* a, const MpiDigit* b) const { MpiAssign(a, b, m_digits); }

private:
    Divisor m_divisor;
    unsigned int m_digits;
};

// Residues in Montgomery form, x * 2^(64 N) mod d, for an odd modulus of exactly N digits.
// Reducing by multiplications, interleaved with the product and in loops of a fixed length that
// the compiler unrolls into registers, takes less than half the time of the long division: it is
// what keeps the public-key operation within reach of OpenSSL's.
template <unsigned int N> class MontgomeryResidues {
public:
    explicit MontgomeryResidues(const MpiDigit* d) {
        MpiAssign(m_modulus, d, N);
        // Newton's iteration for d^-1 mod 2^64 doubles the correct low bits from the 3 that
        // any odd d gives by itself.
        MpiDigit inverse = d[0];
        for (int i = 0; i < 5; ++i) {
            inverse *= 2 - d[0] * inverse;
        }
        m_negativeInverse = 0 - inverse;
        MpiDigit rSquared[2 * N + 1] = {};
        rSquared[2 * N] = 1;
        MpiModulo(m_rSquared, rSquared, 2 * N + 1, d, N);
    }
    unsigned int Digits() const { return N; }
    void Enter(MpiDigit* a, const MpiDigit* b) const { Multiply(a, b, m_rSquared); }
    void Leave(MpiDigit* a, const MpiDigit* b) const {
        const MpiDigit one[N] = {1};
        Multiply(a, b, one);
    }

    // a = b * c / 2^(64 N) mod d, word by word (the "coarsely integrated operand scanning" of
    // C. K. Koc, T. Acar and B. S. Kaliski, "Analyzing and comparing Montgomery multiplication
    // algorithms", IEEE Micro, 1996).
    void Multiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c) const {
        MpiDigit t[N + 2] = {};
#pragma GCC unroll 8
        for (unsigned int i = 0; i < N; ++i) {
            MpiDigit carry = 0;
#pragma GCC unroll 8
            for (unsigned int j = 0; j < N; ++j) {
                DoubleDigit p = DoubleDigit(b[j]) * c[i] + t[j] + carry;
                t[j] = Low(p);
                carry = High(p);
            }
            DoubleDigit sum = DoubleDigit(t[N]) + carry;
            t[N] = Low(sum);
            t[N + 1] = High(sum);

            const MpiDigit m = t[0] * m_negativeInverse; // makes t + m * d divisible by 2^64
            carry = High(DoubleDigit(m) * m_modulus[0] + t[0]);
#pragma GCC unroll 8
            for (unsigned int j = 1; j < N; ++j) {
                DoubleDigit p = DoubleDigit(m) * m_modulus[j] + t[j] + carry;
                t[j - 1] = Low(p);
                carry = High(p);
            }
            sum = DoubleDigit(t[N]) + carry;
            t[N - 1] = Low(sum);
            t[N] = t[N + 1] + High(sum);
        }
        // t is below 2d: one subtraction at most.
        MpiDigit reduced[N];
        const bool below = MpiSubtract(reduced, t, m_modulus, N) != 0 && t[N] == 0;
        MpiAssign(a, below ? t : reduced, N);
    }

private:
    MpiDigit m_modulus[N];
    MpiDigit m_negativeInverse; // -d^-1 mod 2^64
    MpiDigit m_rSquared[N];     // 2^(128 N) mod d, the factor that enters a number
};

// The router's 512-bit modulus.
constexpr unsigned int kMontgomeryDigits = 8;

// power = b^c mod d for a non-zero exponent c, left to right in 2-bit windows.
template <typename Residues>
void PowerInWindows(const Residues& residues, MpiDigit* power, const MpiDigit* b, const MpiDigit* c,
                    unsigned int cDigits) {
    // powers[s - 1] = b^s for the three non-zero 2-bit groups s, made when first needed: the
    // public exponent 65537 needs only b itself.
    MpiDigit powers[3][MPI_MAX_DIGITS];
    bool made[3] = {true, false, false};
    residues.Enter(powers[0], b);
    auto bPower = [&](unsigned int s) -> const MpiDigit* {
        for (unsigned int i = 1; i < s; ++i) {
            if (!made[i]) {
                residues.Multiply(powers[i], powers[i - 1], powers[0]);
                made[i] = true;
            }
        }
        return powers[s - 1];
    };

    MpiDigit t[MPI_MAX_DIGITS] = {};
    bool started = false; // t is still 1: squaring it and multiplying into it are skipped
    const unsigned int top = MpiSignificantDigits(c, cDigits);
    for (unsigned int i = top; i-- > 0;) {
        MpiDigit digit = c[i];
        unsigned int groups = MPI_DIGIT_BITS / 2;
        if (i == top - 1) {
            while (digit >> (MPI_DIGIT_BITS - 2) == 0) {
                digit <<= 2;
                --groups;
            }
        }
        for (; groups > 0; --groups, digit <<= 2) {
            unsigned int s = static_cast<unsigned int>(digit >> (MPI_DIGIT_BITS - 2));
            if (started) {
                residues.Multiply(t, t, t);
                residues.Multiply(t, t, t);
                if (s != 0) {
                    residues.Multiply(t, t, bPower(s));
                }
            } else if (s != 0) {
                MpiAssign(t, bPower(s), residues.Digits());
                started = true;
            }
        }
    }
    residues.Leave(power, t);
}

} // namespace

void MpiDecode(MpiDigit* a, unsigned int digits, const unsigned char* bytes, unsigned int length) {
    MpiAssignZero(a, digits);
    for (unsigned int j = 0; j < length && j / 8 < digits; ++j) {
        a[j / 8] |= MpiDigit(bytes[length - 1 - j]) << (8 * (j % 8));
    }
}

void MpiEncode(unsigned char* bytes, unsigned int length, const MpiDigit* a, unsigned int digits) {
    for (unsigned int j = 0; j < length; ++j) {
        MpiDigit digit = j / 8 < digits ? a[j / 8] : 0;
        bytes[length - 1 - j] = static_cast<unsigned char>(digit >> (8 * (j % 8)));
    }
}

void MpiAssignZero(MpiDigit* a, unsigned int digits) {
    for (unsigned int i = 0; i < digits; ++i) {
        a[i] = 0;
    }
}

void MpiAssign(MpiDigit* a, const MpiDigit* b, unsigned int digits) {
    for (unsigned int i = 0; i < digits; ++i) {
        a[i] = b[i];
    }
}

int MpiCompare(const MpiDigit* a, const MpiDigit* b, unsigned int digits) {
    for (unsigned int i = digits; i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] > b[i] ? 1 : -1;
        }
    }
    return 0;
}

unsigned int MpiSignificantDigits(const MpiDigit* a, unsigned int digits) {
    while (digits > 0 && a[digits - 1] == 0) {
        --digits;
    }
    return digits;
}

unsigned int MpiDigitBits(MpiDigit d) {
    return static_cast<unsigned int>(std::bit_width(d));
}

MpiDigit MpiSubtract(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int digits) {
    MpiDigit borrow = 0;
    for (unsigned int i = 0; i < digits; ++i) {
        DoubleDigit difference = DoubleDigit(b[i]) - c[i] - borrow;
        a[i] = Low(difference);
        borrow = High(difference) != 0 ? 1 : 0;
    }
    return borrow;
}

MpiDigit MpiShiftLeft(MpiDigit* a, const MpiDigit* b, unsigned int bits, unsigned int digits) {
    if (bits >= MPI_DIGIT_BITS) {
        return 0;
    }
    if (bits == 0) {
        MpiAssign(a, b, digits);
        return 0;
    }
    MpiDigit carry = 0;
    for (unsigned int i = 0; i < digits; ++i) {
        MpiDigit digit = b[i];
        a[i] = digit << bits | carry;
        carry = digit >> (MPI_DIGIT_BITS - bits);
    }
    return carry;
}

MpiDigit MpiShiftRight(MpiDigit* a, const MpiDigit* b, unsigned int bits, unsigned int digits) {
    if (bits >= MPI_DIGIT_BITS) {
        return 0;
    }
    if (bits == 0) {
        MpiAssign(a, b, digits);
        return 0;
    }
    MpiDigit carry = 0;
    for (unsigned int i = digits; i-- > 0;) {
        MpiDigit digit = b[i];
        a[i] = digit >> bits | carry;
        carry = digit << (MPI_DIGIT_BITS - bits);
    }
    return carry;
}

void MpiDigitMultiply(MpiDigit product[2], MpiDigit b, MpiDigit c) {
    DoubleDigit p = DoubleDigit(b) * c;
    product[0] = Low(p);
    product[1] = High(p);
}

MpiDigit MpiSubtractDigitMultiple(MpiDigit* a, const MpiDigit* b, MpiDigit q, const MpiDigit* d,
                                  unsigned int digits) {
    MpiDigit borrow = 0;
    for (unsigned int i = 0; i < digits; ++i) {
        DoubleDigit p = DoubleDigit(q) * d[i] + borrow;
        MpiDigit digit = b[i];
        a[i] = digit - Low(p);
        borrow = High(p) + (digit < Low(p) ? 1 : 0);
    }
    return borrow;
}

void MpiMultiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int digits) {
    MpiDigit product[kMaxProductDigits];
    MultiplyInto(product, b, c, digits);
    MpiAssign(a, product, 2 * digits);
}

void MpiDivide(MpiDigit* q, MpiDigit* r, const MpiDigit* c, unsigned int cDigits, const MpiDigit* d,
               unsigned int dDigits) {
    if (MpiSignificantDigits(d, dDigits) == 0) {
        return;
    }
    Divisor divisor;
    PrepareDivisor(divisor, d, dDigits);
    DivideBy(divisor, q, r, dDigits, c, cDigits);
}

void MpiModulo(MpiDigit* r, const MpiDigit* c, unsigned int cDigits, const MpiDigit* d,
               unsigned int dDigits) {
    if (MpiSignificantDigits(d, dDigits) == 0) {
        return;
    }
    Divisor divisor;
    PrepareDivisor(divisor, d, dDigits);
    DivideBy(divisor, nullptr, r, dDigits, c, cDigits);
}

void MpiModMultiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, const MpiDigit* d,
                    unsigned int digits) {
    Divisor divisor;
    PrepareDivisor(divisor, d, digits);
    ModMultiply(divisor, a, b, c, digits);
}

void MpiModExp(MpiDigit* a, const MpiDigit* b, const MpiDigit* c, unsigned int cDigits,
               const MpiDigit* d, unsigned int dDigits) {
    MpiDigit power[MPI_MAX_DIGITS] = {1};
    unsigned int digits = dDigits;
    if (MpiSignificantDigits(c, cDigits) == 0) {
        // b^0 is 1, which is still to be reduced for d = 1.
        MpiModulo(a, power, dDigits, d, dDigits);
        return;
    }
    if (MpiSignificantDigits(d, dDigits) == kMontgomeryDigits && (d[0] & 1) != 0) {
        PowerInWindows(MontgomeryResidues<kMontgomeryDigits>(d), power, b, c, cDigits);
        digits = kMontgomeryDigits;
    } else {
        PowerInWindows(DivisionResidues(d, dDigits), power, b, c, cDigits);
    }
    MpiAssign(a, power, digits);
    MpiAssignZero(a + digits, dDigits - digits);
}
