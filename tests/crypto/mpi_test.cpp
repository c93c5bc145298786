/*
 * Checks arithmetic on arrays of 64-bit digits, least significant digit first, with OpenSSL's
 * BIGNUM as the oracle. The same operands go through the Mpi function and, converted by ToBn,
 * through the BN function, and the two results are compared as hex text. The tests without the
 * fixture use fixed numbers instead, for the edges: a zero exponent, a zero divisor, cut-off
 * bytes, carries and borrows.
 */
#include "crypto/mpi.h"
#include "support/hex.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Number = std::vector<MpiDigit>;

// Digits that reach the rare paths of the division (a top digit equal to the divisor's, an
// estimate to be corrected) far more often than uniform random digits would.
Number RandomNumber(std::mt19937_64& random, unsigned int digits) {
    Number n(digits);
    for (auto& digit : n) {
        switch (random() % 6) {
        case 0:
            digit = 0;
            break;
        case 1:
            digit = ~MpiDigit(0);
            break;
        case 2:
            digit = MpiDigit(1) << 63;
            break;
        case 3:
            digit = 1;
            break;
        // Two of the six cases land here, so about a third of the digits are uniform. The top
        // digits can come out zero, so a number may have fewer significant digits than its array,
        // or be zero altogether.
        default:
            digit = random();
            break;
        }
    }
    return n;
}

// Lets a temporary such as ToBn(c) be passed straight into a BN call: it lives to the end of the
// full expression and is then freed.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Big-endian bytes written here digit by digit, so that the oracle does not lean on MpiEncode.
Bn ToBn(const Number& n) {
    std::vector<unsigned char> bytes;
    // The reverse walk puts the most significant digit first: {1, 2} becomes seven zero bytes, 02,
    // seven zero bytes, 01.
    for (auto digit = n.rbegin(); digit != n.rend(); ++digit) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<unsigned char>(*digit >> shift));
        }
    }
    // With a null third argument BN_bin2bn allocates the number, and the returned Bn owns it.
    return Bn(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
}

std::string Text(const Number& n) {
    // The detour through BIGNUM drops leading zero digits, so {5} and {5, 0} give the same text
    // and arrays of different length can be compared by value.
    Bn bn = ToBn(n);
    char* hex = BN_bn2hex(bn.get());
    std::string text(hex);
    // BN_bn2hex hands over a buffer that must be released with OPENSSL_free, so the text is copied
    // first.
    OPENSSL_free(hex);
    return text;
}

std::string Text(const BIGNUM* bn) {
    char* hex = BN_bn2hex(bn);
    std::string text(hex);
    OPENSSL_free(hex);
    return text;
}

// Each test gets a fresh fixture and so starts from the same seed: a failing round comes back on
// the next run, whichever tests ran before.
class MpiAgainstOpenSsl : public ::testing::Test {
protected:
    ~MpiAgainstOpenSsl() override { BN_CTX_free(m_ctx); }
    std::mt19937_64 m_random{2023};
    BN_CTX* m_ctx = BN_CTX_new();
};

TEST_F(MpiAgainstOpenSsl, DivideGivesQuotientAndRemainder) {
    for (int round = 0; round < 3000; ++round) {
        // The dividend may be twice as long as the longest divisor, the size of a full product,
        // and may also be shorter than the divisor, in which case the quotient is zero.
        const unsigned int cDigits = 1 + m_random() % (2 * MPI_MAX_DIGITS);
        const unsigned int dDigits = 1 + m_random() % MPI_MAX_DIGITS;
        Number c = RandomNumber(m_random, cDigits);
        Number d = RandomNumber(m_random, dDigits);
        if (MpiSignificantDigits(d.data(), dDigits) == 0) {
            continue;
        }
        Number q(cDigits);
        Number r(dDigits);
        MpiDivide(q.data(), r.data(), c.data(), cDigits, d.data(), dDigits);

        Bn bq(BN_new()), br(BN_new());
        BN_div(bq.get(), br.get(), ToBn(c).get(), ToBn(d).get(), m_ctx);
        ASSERT_EQ(Text(q), Text(bq.get())) << Text(c) << " / " << Text(d);
        ASSERT_EQ(Text(r), Text(br.get())) << Text(c) << " / " << Text(d);

        Number rOnly(dDigits);
        MpiModulo(rOnly.data(), c.data(), cDigits, d.data(), dDigits);
        // Compared digit by digit and not as text, so leading zero digits have to agree as well.
        ASSERT_EQ(rOnly, r);
    }
}

TEST_F(MpiAgainstOpenSsl, MultiplyAndModMultiplyInPlace) {
    for (int round = 0; round < 1000; ++round) {
        const unsigned int digits = 1 + m_random() % MPI_MAX_DIGITS;
        Number b = RandomNumber(m_random, digits);
        Number c = RandomNumber(m_random, digits);
        Number d = RandomNumber(m_random, digits);
        Number product(2 * digits);
        MpiMultiply(product.data(), b.data(), c.data(), digits);
        Bn expected(BN_new());
        BN_mul(expected.get(), ToBn(b).get(), ToBn(c).get(), m_ctx);
        ASSERT_EQ(Text(product), Text(expected.get()));

        if (MpiSignificantDigits(d.data(), digits) == 0) {
            continue;
        }
        // The expected value has to be computed before MpiModMultiply, which writes its result
        // over b.
        BN_mod_mul(expected.get(), ToBn(b).get(), ToBn(c).get(), ToBn(d).get(), m_ctx);
        MpiModMultiply(b.data(), b.data(), c.data(), d.data(), digits);
        ASSERT_EQ(Text(b), Text(expected.get()));
    }
}

TEST_F(MpiAgainstOpenSsl, ModExpForAnyExponentAndModulus) {
    for (int round = 0; round < 300; ++round) {
        const unsigned int dDigits = 1 + m_random() % MPI_MAX_DIGITS;
        // An exponent that comes out as zero is not skipped here, unlike a zero modulus.
        const unsigned int cDigits = 1 + m_random() % MPI_MAX_DIGITS;
        Number d = RandomNumber(m_random, dDigits);
        if (round % 2 == 0) {
            // The shape of an RSA modulus: odd, 8 digits.
            d = RandomNumber(m_random, 8);
            d[0] |= 1;
            // One bit set at random in the top digit makes it nonzero, so the modulus has 8
            // significant digits but not always a full top digit.
            d[7] |= MpiDigit(1) << (m_random() % 64);
            // Above 8 digits this pads with zeros at the top, and the result must not depend on
            // them.
            d.resize(dDigits < 8 ? 8 : dDigits);
        }
        Number c = RandomNumber(m_random, cDigits);
        const auto digits = static_cast<unsigned int>(d.size());
        Number b = RandomNumber(m_random, digits);
        if (MpiSignificantDigits(d.data(), digits) == 0) {
            continue;
        }
        // Reduces the base below the modulus, with the same array as input and output.
        MpiModulo(b.data(), b.data(), digits, d.data(), digits);
        Number a(digits);
        MpiModExp(a.data(), b.data(), c.data(), cDigits, d.data(), digits);
        Bn expected(BN_new());
        BN_mod_exp(expected.get(), ToBn(b).get(), ToBn(c).get(), ToBn(d).get(), m_ctx);
        ASSERT_EQ(Text(a), Text(expected.get()))
            << Text(b) << " ^ " << Text(c) << " mod " << Text(d);
    }
}

// Every size of modulus the arithmetic takes, odd (the Montgomery residues, up to 8 digits) and
// even or of 9 digits (the long division), with the bases and exponents at the edges.
TEST_F(MpiAgainstOpenSsl, ModExpAtEveryModulusSizeAndEdge) {
    const MpiDigit allOnes = ~MpiDigit(0);
    for (unsigned int digits = 1; digits <= MPI_MAX_DIGITS; ++digits) {
        std::vector<Number> moduli;
        for (int i = 0; i < 4; ++i) {
            Number d(digits);
            for (auto& digit : d) {
                digit = m_random();
            }
            d[0] |= 1;
            moduli.push_back(d);
            // The even modulus differs from the odd one before it in the lowest bit alone, so both
            // ways of computing are tried on nearly the same number.
            d[0] &= ~MpiDigit(1);
            moduli.push_back(d);
        }
        // All ones below a top digit of 1: with two digits this is 2^65 - 1. With one digit it is
        // simply 1.
        Number smallTop(digits, allOnes);
        smallTop[digits - 1] = 1; // the top digit barely there
        moduli.push_back(smallTop);
        moduli.push_back(Number(digits, allOnes));
        Number power2(digits);
        power2[digits - 1] = MpiDigit(1) << 63;
        moduli.push_back(power2);
        Number one(digits);
        // Modulo 1 every power is 0, even where the base one is not below the modulus.
        one[0] = 1;
        moduli.push_back(one);

        for (const Number& d : moduli) {
            Number dMinusOne = d;
            // The largest reduced base. It stands for -1, so for a modulus above 2 an even
            // exponent gives 1 and an odd one gives d - 1 again.
            MpiSubtract(dMinusOne.data(), d.data(), one.data(), digits);
            Number random = RandomNumber(m_random, digits);
            MpiModulo(random.data(), random.data(), digits, d.data(), digits);
            for (const Number& b : {Number(digits), one, dMinusOne, random}) {
                for (const Number& c : {Number{65537}, Number{1}, Number{2}, Number{3},
                                        RandomNumber(m_random, 1 + m_random() % 3)}) {
                    if (MpiSignificantDigits(c.data(), static_cast<unsigned int>(c.size())) == 0) {
                        continue;
                    }
                    // The filling makes a digit that MpiModExp left unwritten show up in the
                    // comparison.
                    Number a(digits, 0x5a5a);
                    MpiModExp(a.data(), b.data(), c.data(), static_cast<unsigned int>(c.size()),
                              d.data(), digits);
                    Bn expected(BN_new());
                    BN_mod_exp(expected.get(), ToBn(b).get(), ToBn(c).get(), ToBn(d).get(), m_ctx);
                    ASSERT_EQ(Text(a), Text(expected.get()))
                        << Text(b) << " ^ " << Text(c) << " mod " << Text(d);
                }
            }
        }
    }
}

TEST(Mpi, ZeroExponentGivesOneReducedByTheModulus) {
    Number zero{0, 0};
    Number b{0, 0};
    Number a{7, 7};
    Number one{1, 0};
    // The base is zero too, and 0^0 counts as 1: reduced by 1 it gives 0, reduced by 10 it stays
    // 1. The sevens in a must be replaced in both digits.
    MpiModExp(a.data(), b.data(), zero.data(), 2, one.data(), 2);
    EXPECT_EQ(a, (Number{0, 0}));
    Number ten{10, 0};
    MpiModExp(a.data(), b.data(), zero.data(), 2, ten.data(), 2);
    EXPECT_EQ(a, (Number{1, 0}));
}

TEST(Mpi, DivisionByZeroWritesNothing) {
    Number c{5, 6};
    Number zero{0};
    Number q{11, 12};
    Number r{13};
    // The outputs keep their old values, so a caller that does not test the divisor first would go
    // on with stale numbers.
    MpiDivide(q.data(), r.data(), c.data(), 2, zero.data(), 1);
    MpiModulo(r.data(), c.data(), 2, zero.data(), 1);
    EXPECT_EQ(q, (Number{11, 12}));
    EXPECT_EQ(r, (Number{13}));
}

TEST(Mpi, DecodeAndEncodeKeepTheLowBytes) {
    const auto bytes = FromHex("aabbccdd0102030405060708090a0b0c0d0e0f10");
    Number n(2, 99);
    MpiDecode(n.data(), 2, bytes.data(), 20); // the top four bytes do not fit
    EXPECT_EQ(n, (Number{0x090a0b0c0d0e0f10, 0x0102030405060708}));
    // The last three bytes, 0e 0f 10, fill only part of the low digit; the high digit must still
    // be cleared.
    MpiDecode(n.data(), 2, bytes.data() + 17, 3); // zero-extended
    EXPECT_EQ(n, (Number{0x0e0f10, 0}));

    std::vector<unsigned char> out(20, 0xee);
    Number value{0x090a0b0c0d0e0f10, 0x0102030405060708};
    // The value has 16 bytes, so the first four of the 20 become zero in place of 0xee.
    MpiEncode(out.data(), 20, value.data(), 2);
    EXPECT_EQ(ToHex(out), "000000000102030405060708090a0b0c0d0e0f10");
    MpiEncode(out.data(), 3, value.data(), 2);
    EXPECT_EQ(ToHex(out.data(), 3), "0e0f10");
}

TEST(Mpi, DigitOperationsReturnWhatFallsOut) {
    const MpiDigit top = MpiDigit(1) << 63;
    Number a(2);
    Number b{top | 1, top};

    // Bit 63 of the low digit moves into the high digit, giving {2, 1}, and bit 63 of the high
    // digit is returned as 1.
    EXPECT_EQ(MpiShiftLeft(a.data(), b.data(), 1, 2), 1u);
    EXPECT_EQ(a, (Number{2, 1}));
    // The lowest bit falls out and is returned at the top of a digit, as 2^63 and not as 1.
    EXPECT_EQ(MpiShiftRight(a.data(), b.data(), 1, 2), top);
    EXPECT_EQ(a, (Number{top >> 1, top >> 1}));
    a = {5, 6};
    EXPECT_EQ(MpiShiftLeft(a.data(), b.data(), 64, 2), 0u);
    EXPECT_EQ(MpiShiftRight(a.data(), b.data(), 64, 2), 0u);
    EXPECT_EQ(a, (Number{5, 6})) << "a shift of 64 bits or more writes nothing";

    Number one{1, 0};
    Number zero{0, 0};
    EXPECT_EQ(MpiSubtract(a.data(), zero.data(), one.data(), 2), 1u);
    EXPECT_EQ(a, (Number{~MpiDigit(0), ~MpiDigit(0)}));
    // All three operands may be the same array.
    EXPECT_EQ(MpiSubtract(a.data(), a.data(), a.data(), 2), 0u);
    EXPECT_EQ(a, zero);

    Number d{~MpiDigit(0), ~MpiDigit(0)};
    EXPECT_EQ(MpiSubtractDigitMultiple(a.data(), zero.data(), 2, d.data(), 2), 2u);
    EXPECT_EQ(a, (Number{2, 0})); // 0 - 2 * (2^128 - 1) = 2 - 2 * 2^128

    MpiDigit product[2];
    // (2^64 - 1)^2 is 2^128 - 2^65 + 1, so the low digit is 1 and the high digit 2^64 - 2.
    MpiDigitMultiply(product, ~MpiDigit(0), ~MpiDigit(0));
    EXPECT_EQ(product[0], 1u);
    EXPECT_EQ(product[1], ~MpiDigit(0) - 1);

    EXPECT_EQ(MpiCompare(b.data(), d.data(), 2), -1);
    EXPECT_EQ(MpiCompare(d.data(), b.data(), 2), 1);
    EXPECT_EQ(MpiCompare(b.data(), b.data(), 2), 0);
    EXPECT_EQ(MpiSignificantDigits(one.data(), 2), 1u);
    EXPECT_EQ(MpiSignificantDigits(zero.data(), 2), 0u);
    EXPECT_EQ(MpiDigitBits(0), 0u);
    EXPECT_EQ(MpiDigitBits(5), 3u);
    EXPECT_EQ(MpiDigitBits(top), 64u);
}

} // namespace
