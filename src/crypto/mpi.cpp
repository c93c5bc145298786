#include "crypto/mpi.h"

#include "crypto/wipe.h"

#include <algorithm>
#include <bit>

namespace {

__extension__ typedef unsigned __int128 DoubleDigit;

constexpr unsigned int kMaxProductDigits = 2 * MPI_MAX_DIGITS;
constexpr unsigned int kDigitBytes = MPI_DIGIT_BITS / 8;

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

// The sum of one column of a product taken column by column (product scanning): three digits,
// enough for the 2 * MPI_MAX_DIGITS two-digit products of a column and what the column below
// carries over. Each product is added with one add-with-carry chain.
struct ColumnSum {
    MpiDigit low = 0;
    MpiDigit middle = 0;
    MpiDigit high = 0;

    void Add(DoubleDigit x) {
        DoubleDigit sum = Join(middle, low) + x;
        high += sum < x ? 1 : 0;
        low = Low(sum);
        middle = High(sum);
    }
    void AddProduct(MpiDigit x, MpiDigit y) { Add(DoubleDigit(x) * y); }
    // Adds 2x; x is a sum of at most MPI_MAX_DIGITS products, far below 2^191.
    void AddTwice(const ColumnSum& x) {
        Add(Join(x.middle << 1 | x.low >> (MPI_DIGIT_BITS - 1), x.low << 1));
        high += x.high << 1 | x.middle >> (MPI_DIGIT_BITS - 1);
    }
    // Moves on to the next column and returns the finished digit of this one.
    MpiDigit Shift() {
        MpiDigit digit = low;
        low = middle;
        middle = high;
        high = 0;
        return digit;
    }
};

// The router's 512-bit modulus, and the Montgomery residues' digit count.
constexpr unsigned int kRsaDigits = 8;

// Residues in Montgomery form, x * R mod d with R = 2^(64 N), for an odd modulus d of up to N
// digits. Multiplying two of them and dividing by R takes multiplications only, no division.
//
// The digit count is fixed when compiled, so that the compiler lays the loops out flat, every
// digit in a register. The multiplication is then a long piece of code, and it is kept out of
// line: inlined at each call in the exponentiation, as -O3 did, its copies made a loop of 70 KiB
// that missed the instruction cache on every pass and ran three times slower.
template <unsigned int N> class MontgomeryResidues {
public:
    // d (dDigits digits, odd, at most N significant).
    MontgomeryResidues(const MpiDigit* d, unsigned int dDigits) {
        const unsigned int digits = std::min(MpiSignificantDigits(d, dDigits), N);
        MpiAssign(m_modulus, d, digits);
        MpiAssignZero(m_modulus + digits, N - digits);
        PrepareDivisor(m_divisor, m_modulus, N);
        // Newton's iteration for d^-1 mod 2^64 doubles the correct low bits from the 3 that
        // any odd d gives by itself.
        MpiDigit inverse = d[0];
        for (int i = 0; i < 5; ++i) {
            inverse *= 2 - d[0] * inverse;
        }
        m_negativeInverse = 0 - inverse;
    }
    static constexpr unsigned int Digits() { return N; }

    // a = b * R mod d: b shifted up by N digits, divided once.
    void Enter(MpiDigit* a, const MpiDigit* b) const {
        MpiDigit work[2 * N + 1];
        MpiAssignZero(work, N);
        MpiAssign(work + N, b, N);
        DivideInPlace(m_divisor, nullptr, work, 2 * N);
        TakeRemainder(m_divisor, a, N, work);
        WipeBytes(work); // held b, which may be a block in clear
    }

    // a = b / R mod d: the reduction alone, b being its own product with 1.
    void Leave(MpiDigit* a, const MpiDigit* b) const {
        Reduce(a, [&](ColumnSum& sum, unsigned int i) {
            if (i < N) {
                sum.Add(b[i]);
            }
        });
    }

    // a = b * c / R mod d.
    [[gnu::noinline]] void Multiply(MpiDigit* a, const MpiDigit* b, const MpiDigit* c) const {
        if (b == c) {
            Square(a, b);
            return;
        }
        Reduce(a, [&](ColumnSum& sum, unsigned int i) {
#pragma GCC unroll 16
            for (unsigned int j = i < N ? 0 : i - N + 1; j <= i && j < N; ++j) {
                sum.AddProduct(b[j], c[i - j]);
            }
        });
    }

private:
    // a = b^2 / R mod d. Each cross product of two different digits appears twice in a square:
    // it is made once and added twice, which saves almost half the products of the square.
    void Square(MpiDigit* a, const MpiDigit* b) const {
        Reduce(a, [&](ColumnSum& sum, unsigned int i) {
            ColumnSum cross;
#pragma GCC unroll 16
            for (unsigned int j = i < N ? 0 : i - N + 1; j < i - j; ++j) {
                cross.AddProduct(b[j], b[i - j]);
            }
            sum.AddTwice(cross);
            if (i % 2 == 0) {
                sum.AddProduct(b[i / 2], b[i / 2]);
            }
        });
    }

    // a = p / R mod d for a product p below d * R, column i (0 to 2N - 1) of which
    // `addColumn(sum, i)` adds into sum. Each column below N gets the multiple of d that clears
    // it, interleaved with the product (the "finely integrated product scanning" of C. K. Koc,
    // T. Acar and B. S. Kaliski, "Analyzing and comparing Montgomery multiplication algorithms",
    // IEEE Micro, 1996); the columns above make the result.
    template <typename AddColumn> void Reduce(MpiDigit* a, AddColumn addColumn) const {
        const MpiDigit* d = m_modulus;
        MpiDigit m[N]; // p + m * d is divisible by R
        MpiDigit t[N + 1];
        ColumnSum sum;
#pragma GCC unroll 32
        for (unsigned int i = 0; i < 2 * N; ++i) {
            addColumn(sum, i);
#pragma GCC unroll 16
            for (unsigned int j = i < N ? 0 : i - N + 1; j < i && j < N; ++j) {
                sum.AddProduct(m[j], d[i - j]);
            }
            if (i < N) {
                m[i] = sum.low * m_negativeInverse;
                sum.AddProduct(m[i], d[0]);
                sum.Shift(); // zero
            } else {
                t[i - N] = sum.Shift();
            }
        }
        t[N] = sum.low;
        // t is below 2d: one subtraction at most.
        MpiDigit reduced[N];
        const bool below = MpiSubtract(reduced, t, d, N) != 0 && t[N] == 0;
        MpiAssign(a, below ? t : reduced, N);
    }

    MpiDigit m_modulus[N];
    Divisor m_divisor;          // for entering
    MpiDigit m_negativeInverse; // -d^-1 mod 2^64
};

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

// Digit i of a number of `length` big-endian bytes is made of the bytes [first, end) of them:
// a whole digit's worth, or what is left at the most significant end.
struct DigitBytes {
    unsigned int first;
    unsigned int end;
};

unsigned int DigitsOfBytes(unsigned int length) {
    return length / kDigitBytes + (length % kDigitBytes != 0 ? 1 : 0);
}

DigitBytes BytesOfDigit(unsigned int i, unsigned int length) {
    const unsigned int end = length - kDigitBytes * i;
    return {end < kDigitBytes ? 0 : end - kDigitBytes, end};
}

// Written out byte by byte, a whole digit's load is one byte-swapping load to the compiler.
MpiDigit LoadBigEndian(const unsigned char* p) {
    return MpiDigit(p[0]) << 56 | MpiDigit(p[1]) << 48 | MpiDigit(p[2]) << 40 |
           MpiDigit(p[3]) << 32 | MpiDigit(p[4]) << 24 | MpiDigit(p[5]) << 16 |
           MpiDigit(p[6]) << 8 | MpiDigit(p[7]);
}

MpiDigit LoadDigit(const unsigned char* bytes, DigitBytes range) {
    if (range.end - range.first == kDigitBytes) {
        return LoadBigEndian(bytes + range.first);
    }
    MpiDigit digit = 0;
    for (unsigned int j = range.first; j < range.end; ++j) {
        digit = digit << 8 | bytes[j];
    }
    return digit;
}

} // namespace

void MpiDecode(MpiDigit* a, unsigned int digits, const unsigned char* bytes, unsigned int length) {
    const unsigned int filled = std::min(digits, DigitsOfBytes(length));
    for (unsigned int i = 0; i < filled; ++i) {
        a[i] = LoadDigit(bytes, BytesOfDigit(i, length));
    }
    MpiAssignZero(a + filled, digits - filled);
}

void MpiEncode(unsigned char* bytes, unsigned int length, const MpiDigit* a, unsigned int digits) {
    for (unsigned int i = 0; i < DigitsOfBytes(length); ++i) {
        const DigitBytes range = BytesOfDigit(i, length);
        MpiDigit digit = i < digits ? a[i] : 0;
        for (unsigned int j = range.end; j-- > range.first;) {
            bytes[j] = static_cast<unsigned char>(digit);
            digit >>= 8;
        }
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
    if ((d[0] & 1) != 0 && MpiSignificantDigits(d, dDigits) <= kRsaDigits) {
        // b is below d: digits of it beyond the residues' are zero.
        digits = std::min(dDigits, kRsaDigits);
        MpiDigit base[kRsaDigits] = {};
        MpiAssign(base, b, digits);
        PowerInWindows(MontgomeryResidues<kRsaDigits>(d, dDigits), power, base, c, cDigits);
        WipeBytes(base); // a copy of b, which may be a block in clear
    } else {
        PowerInWindows(DivisionResidues(d, dDigits), power, b, c, cDigits);
    }
    MpiAssign(a, power, digits);
    MpiAssignZero(a + digits, dDigits - digits);
}
