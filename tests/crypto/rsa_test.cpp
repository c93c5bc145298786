/*
 * Checks the RSA operations on 64-byte blocks against OpenSSL, which holds both halves of each
 * key. The code under test gets the public half only; OpenSSL's private side opens what
 * RsaPublicEncrypt made and produces the blocks that RsaPublicDecrypt must open or refuse. Blocks
 * are big-endian numbers, byte 63 being the lowest. The keys are made once before the first test
 * and only read after that, so the tests do not depend on their order.
 */
#include "crypto/rsa.h"
#include "support/hex.h"
#include "support/openssl_rsa.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Key generation is the slow part: a handful of keys serve every test.
class Rsa : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_keys = new OpenSslRsaKey[4]; }
    static void TearDownTestSuite() { delete[] s_keys; }
    static const OpenSslRsaKey& Key(int i) { return s_keys[i]; }
    // Must equal the number of keys made in SetUpTestSuite, as the loop over k indexes s_keys up
    // to it.
    static constexpr int kKeys = 4;

    static OpenSslRsaKey* s_keys;
    std::mt19937 m_random{65537};

    // Draws whole blocks until one is below the modulus; a draw equal to the modulus is thrown
    // away too.
    RsaBlock RandomBelow(const RsaBlock& modulus) {
        RsaBlock m;
        do {
            for (auto& byte : m) {
                byte = static_cast<unsigned char>(m_random());
            }
        } while (m >= modulus);
        return m;
    }
};
OpenSslRsaKey* Rsa::s_keys = nullptr;

RsaBlock MinusOne(RsaBlock n) {
    for (size_t i = n.size(); i-- > 0;) {
        // The test sees the byte before the decrement: a 0x00 turns into 0xFF and the borrow moves
        // one byte to the left, so 01 00 becomes 00 FF.
        if (n[i]-- != 0) {
            break;
        }
    }
    return n;
}

RsaBlock PlusOne(RsaBlock n) {
    for (size_t i = n.size(); i-- > 0;) {
        // Here the byte is tested after the increment: an 0xFF has wrapped to 0x00 and the carry
        // goes on, so 00 FF becomes 01 00.
        if (++n[i] != 0) {
            break;
        }
    }
    return n;
}

TEST_F(Rsa, PublicBlockIsTheTextbookPowerModN) {
    for (int k = 0; k < kKeys; ++k) {
        const RsaPublicKey key = Key(k).PublicKey();
        const RsaBlock n = Key(k).Modulus();
        // Zero, one and n - 1 are the edges of the allowed range. With the odd exponent of an RSA
        // key each of them is its own power.
        std::vector<RsaBlock> inputs = {RsaBlock{}, MinusOne(n)};
        inputs.push_back(RsaBlock{});
        inputs.back()[63] = 1;
        for (int i = 0; i < 25; ++i) {
            inputs.push_back(RandomBelow(n));
        }
        for (const auto& m : inputs) {
            RsaBlock c;
            unsigned int cLen = 0;
            ASSERT_EQ(RsaPublicBlock(c.data(), &cLen, m.data(), 64, &key), 0);
            // The length stays 64 even for the results 0 and 1, so leading zero bytes are kept.
            EXPECT_EQ(cLen, 64u);
            EXPECT_EQ(ToHex(c), ToHex(Key(k).PublicRaw(m))) << "m = " << ToHex(m);
        }
    }
}

TEST_F(Rsa, PublicBlockRefusesInputsNotBelowTheModulus) {
    const RsaPublicKey key = Key(0).PublicKey();
    const RsaBlock n = Key(0).Modulus();
    const RsaBlock above = PlusOne(n);
    std::vector<unsigned char> longer(70, 0);
    longer[0] = 1; // a 70-byte number with its top byte set, whatever its low 64 bytes
    // No number is below a modulus of zero, so even a one-byte input is refused.
    RsaPublicKey zeroModulus = key;
    std::fill(std::begin(zeroModulus.modulus), std::end(zeroModulus.modulus), 0);

    unsigned char out[64];
    // A marker: the refused calls must leave the length unwritten.
    unsigned int outLen = 12345;
    EXPECT_EQ(RsaPublicBlock(out, &outLen, n.data(), 64, &key), RSA_ERR_DATA);
    EXPECT_EQ(RsaPublicBlock(out, &outLen, above.data(), 64, &key), RSA_ERR_DATA);
    EXPECT_EQ(RsaPublicBlock(out, &outLen, longer.data(), 70, &key), RSA_ERR_DATA);
    EXPECT_EQ(RsaPublicBlock(out, &outLen, n.data(), 1, &zeroModulus), RSA_ERR_DATA);
    EXPECT_EQ(outLen, 12345u);
}

TEST_F(Rsa, EncryptMakesBlockTypeTwoForThePrivateKey) {
    // The layout takes 11 bytes: 0x00, 0x02, at least eight of padding and a 0x00. That leaves 53
    // of the 64 for data.
    for (unsigned int dataLen : {0u, 16u, 46u, 53u}) {
        std::vector<unsigned char> data(dataLen);
        for (auto& byte : data) {
            byte = static_cast<unsigned char>(m_random());
        }
        const RsaPublicKey key = Key(1).PublicKey();
        RsaBlock sealed;
        unsigned int sealedLen = 0;
        ASSERT_EQ(RsaPublicEncrypt(sealed.data(), &sealedLen, data.data(), dataLen, &key), 0);
        ASSERT_EQ(sealedLen, 64u);

        const RsaBlock block = Key(1).PrivateRaw(sealed);
        // With 16 bytes of data the separator is at 47 and the padding runs from 2 to 46; with 53
        // it is at 10, leaving the minimum of eight padding bytes.
        const size_t separator = 64 - dataLen - 1;
        EXPECT_EQ(block[0], 0x00);
        EXPECT_EQ(block[1], 0x02);
        for (size_t i = 2; i < separator; ++i) {
            // A zero in the padding would be taken for the separator, and the data would seem to
            // start too early.
            EXPECT_NE(block[i], 0x00) << "padding byte " << i;
        }
        EXPECT_EQ(block[separator], 0x00);
        EXPECT_EQ(ToHex(block.data() + separator + 1, dataLen), ToHex(data));
    }
}

TEST_F(Rsa, EncryptRefusesMoreThan53BytesAndWritesNothing) {
    const RsaPublicKey key = Key(1).PublicKey();
    std::vector<unsigned char> data(54, 0x41);
    RsaBlock out;
    out.fill(0xee);
    unsigned int outLen = 777;
    EXPECT_EQ(RsaPublicEncrypt(out.data(), &outLen, data.data(), 54, &key), RSA_ERR_LEN);
    EXPECT_EQ(outLen, 777u);
    EXPECT_EQ(ToHex(out), std::string(128, 'e'));
}

TEST_F(Rsa, DecryptOpensBlocksTypeOneMadeByOpenSsl) {
    for (unsigned int dataLen : {16u, 1u, 53u}) {
        std::vector<unsigned char> data(dataLen);
        for (auto& byte : data) {
            byte = static_cast<unsigned char>(m_random());
        }
        const RsaBlock signature = Key(2).SignType1(data.data(), data.size());
        const RsaPublicKey key = Key(2).PublicKey();
        unsigned char out[64];
        unsigned int outLen = 0;
        ASSERT_EQ(RsaPublicDecrypt(out, &outLen, signature.data(), 64, &key), 0);
        ASSERT_EQ(outLen, dataLen);
        EXPECT_EQ(ToHex(out, outLen), ToHex(data));
    }
}

TEST_F(Rsa, DecryptRefusesMalformedBlocks) {
    const RsaPublicKey key = Key(3).PublicKey();
    const std::vector<unsigned char> sixteen(16, 0x5a);

    // Each bad block starts from a valid layout and breaks one rule, so the refusal can be traced
    // to that rule.
    RsaBlock typeTwo = Type1Layout(sixteen);
    typeTwo[1] = 0x02;
    RsaBlock noSeparator = Type1Layout(sixteen);
    noSeparator[47] = 0x17; // where the 0x00 after 45 bytes of 0xFF belongs
    // Without data the separator is the last byte, so overwriting it leaves no zero after the
    // fill.
    RsaBlock allFill = Type1Layout({});
    allFill[63] = 0xff;
    const RsaBlock sevenFill = Type1Layout(std::vector<unsigned char>(54, 0x5a));

    struct Case {
        const char* what;
        RsaBlock block;
        int result;
        unsigned int outLen; // 99: not written
    };
    // In the last case the length is written although the block is refused, so a caller must look
    // at the result before it uses outLen.
    const Case cases[] = {
        {"well formed", Type1Layout(sixteen), 0, 16},
        {"block type 2", typeTwo, RSA_ERR_DATA, 99},
        {"separator spoilt", noSeparator, RSA_ERR_DATA, 99},
        {"no separator at all", allFill, RSA_ERR_DATA, 99},
        {"only 7 bytes of 0xFF", sevenFill, RSA_ERR_DATA, 54},
    };
    for (const auto& c : cases) {
        // PrivateRaw applies the key to the block as it stands, so the public operation brings
        // back exactly these malformed bytes.
        const RsaBlock signature = Key(3).PrivateRaw(c.block);
        unsigned char out[64];
        unsigned int outLen = 99;
        EXPECT_EQ(RsaPublicDecrypt(out, &outLen, signature.data(), 64, &key), c.result) << c.what;
        EXPECT_EQ(outLen, c.outLen) << c.what;
    }
}

TEST_F(Rsa, DecryptRefusesInputsTooLongOrNotBelowTheModulus) {
    const RsaPublicKey key = Key(3).PublicKey();
    const RsaBlock n = Key(3).Modulus();
    // As a number this is zero and below the modulus, so only the length can be the reason for the
    // refusal.
    std::vector<unsigned char> tooLong(65, 0);
    unsigned char out[64];
    unsigned int outLen = 99;
    EXPECT_EQ(RsaPublicDecrypt(out, &outLen, tooLong.data(), 65, &key), RSA_ERR_LEN);
    EXPECT_EQ(RsaPublicDecrypt(out, &outLen, n.data(), 64, &key), RSA_ERR_DATA);
    EXPECT_EQ(outLen, 99u);
}

} // namespace
