/*
 * Tests the DES functions in three ways: against published answers, against OpenSSL on the same
 * data, and by decrypting what was encrypted. Keys and data are written as hex and compared as
 * hex, so a failure shows readable bytes. The buffer functions work in place, which is why the
 * tests keep a copy of the input or an expected buffer beside the one they pass.
 */
#include "crypto/des.h"
#include "support/hex.h"
#include "support/openssl_des.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Each string is 8 bytes as 16 hex digits, in lower case because results are compared as text.
struct KnownAnswer {
    std::string key;
    std::string plain;
    std::string cipher;
};

// Published DES known answers: the variable-plaintext and variable-key tests and the
// substitution-table test of NIST SP 800-17 (appendix A), the worked example of FIPS 81
// (appendix B, "Now is t"), and J. Orlin Grabbe's well-known step-by-step example.
const KnownAnswer kKnownAnswers[] = {
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
    {"0101010101010101", "2000000000000000", "2e8653104f3834ea"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
    {"2001010101010101", "0000000000000000", "7ad16ffb79c45926"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"1046913489980131", "0000000000000000", "88d55e54f54c97b4"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
};

// Takes the data by value and returns the changed copy, so callers can use their input again. The
// size should be a multiple of 8: encryption pads up to a whole block, and a shorter vector has no
// room for that.
std::vector<unsigned char> Crypt(int direction, const std::vector<unsigned char>& key,
                                 std::vector<unsigned char> data) {
    if (direction == DES_ENCRYPT) {
        DesEncryptBuffer(key.data(), data.data(), static_cast<unsigned int>(data.size()));
    } else {
        DesDecryptBuffer(key.data(), data.data(), static_cast<unsigned int>(data.size()));
    }
    return data;
}

TEST(Des, KnownAnswersEncryptAndDecrypt) {
    for (const auto& answer : kKnownAnswers) {
        auto key = FromHex(answer.key);
        EXPECT_EQ(ToHex(Crypt(DES_ENCRYPT, key, FromHex(answer.plain))), answer.cipher)
            << "key " << answer.key;
        EXPECT_EQ(ToHex(Crypt(DES_DECRYPT, key, FromHex(answer.cipher))), answer.plain)
            << "key " << answer.key;
    }
}

TEST(Des, BlockFunctionTakesBigEndianWords) {
    // DES has 16 rounds, and the schedule has two words for each.
    uint32_t schedule[32];
    DesSetKey(FromHex("0123456789abcdef").data(), DES_ENCRYPT, schedule);
    // The bytes 4e 6f 77 20 become 0x4e6f7720, the first byte highest, whatever the byte order of
    // the machine.
    uint32_t block[2] = {0x4e6f7720, 0x69732074};
    DesCryptBlock(block, schedule);
    EXPECT_EQ(block[0], 0x3fa40e8au);
    EXPECT_EQ(block[1], 0x984d4815u);
}

TEST(Des, ParityBitsOfTheKeyAreIgnored) {
    const auto plain = FromHex("4e6f772069732074");
    for (int byte = 0; byte < 8; ++byte) {
        auto key = FromHex("0123456789abcdef");
        // The lowest bit of each key byte is parity and takes no part in the cipher: 0x23 becomes
        // 0x22 in the second byte, and the result must stay the same.
        key[byte] ^= 0x01;
        EXPECT_EQ(ToHex(Crypt(DES_ENCRYPT, key, plain)), "3fa40e8a984d4815") << "byte " << byte;
    }
}

TEST(Des, EncryptPadsWithZerosUpToEightAndTouchesNothingBeyond) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(46);
    const auto key = FromHex("133457799bbcdff1");
    for (unsigned int length : {0u, 1u, 7u, 8u, 13u, 16u, 17u}) {
        // 40 bytes are more than the longest padded length, 24, and the known filling shows a
        // write past the padding.
        std::vector<unsigned char> buffer(40, 0xa5);
        for (unsigned int i = 0; i < length; ++i) {
            buffer[i] = static_cast<unsigned char>(random());
        }
        // Rounds up to whole blocks: 13 gives 20 / 8 * 8 = 16, 8 stays 8, and 0 stays 0, so an
        // empty input must leave the buffer as it was.
        const unsigned int padded = (length + 7) / 8 * 8;
        std::vector<unsigned char> expected(buffer);
        // The expected padding is made by hand, as the OpenSSL side gets whole blocks only.
        std::fill(expected.begin() + length, expected.begin() + padded, 0);
        OpenSslDesEcb(key.data(), expected.data(), padded, true);

        EXPECT_EQ(DesEncryptBuffer(key.data(), buffer.data(), length), 0);
        // Compares all 40 bytes, which covers the cipher text and the untouched rest together.
        EXPECT_EQ(ToHex(buffer), ToHex(expected)) << "length " << length;
    }
}

TEST(Des, DecryptLeavesATailShorterThanABlock) {
    const auto key = FromHex("0123456789abcdef");
    auto buffer = FromHex("3fa40e8a984d4815"
                          "0102030405");
    // 13 bytes are one block and a tail of 5; the block is decrypted and the tail must come back
    // as it went in.
    EXPECT_EQ(DesDecryptBuffer(key.data(), buffer.data(), 13), 0);
    EXPECT_EQ(ToHex(buffer), "4e6f772069732074"
                             "0102030405");
}

TEST(Des, RandomKeysAndBuffersMatchOpenSsl) {
    std::mt19937 random(81);
    for (int round = 0; round < 500; ++round) {
        std::vector<unsigned char> key(8);
        // From 1 to 8 whole blocks, 8 to 64 bytes, so padding plays no part here.
        std::vector<unsigned char> data(8 * (1 + random() % 8));
        for (auto& byte : key) {
            byte = static_cast<unsigned char>(random());
        }
        for (auto& byte : data) {
            byte = static_cast<unsigned char>(random());
        }
        auto expected = data;
        OpenSslDesEcb(key.data(), expected.data(), expected.size(), true);
        const auto cipher = Crypt(DES_ENCRYPT, key, data);
        ASSERT_EQ(ToHex(cipher), ToHex(expected)) << "key " << ToHex(key);
        // Decrypts our own cipher text, which the line before has shown to equal that of OpenSSL.
        ASSERT_EQ(ToHex(Crypt(DES_DECRYPT, key, cipher)), ToHex(data)) << "key " << ToHex(key);
    }
}

} // namespace
