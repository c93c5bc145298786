/*
 * Checks the MD5 code against two references: the published vectors of RFC 1321 and OpenSSL on
 * random input. A message reaches the context as a list of piece lengths, so a test varies only
 * how the input is cut, and the digest must be the same for every cut. The calls run Init, Update
 * as often as needed, then Final, after which the digest is read from the context itself.
 */
#include "crypto/md5.h"
#include "support/hex.h"
#include "support/openssl_md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The lengths in pieces must not add up to more than the message holds, as the pointer advances by
// each in turn. An empty list hashes the empty message without one update call.
std::string Md5Hex(const std::vector<unsigned int>& pieces, const unsigned char* message) {
    MD5_CTX context;
    MD5Init(&context);
    unsigned int offset = 0;
    for (unsigned int length : pieces) {
        MD5Update(&context, message + offset, length);
        offset += length;
    }
    MD5Final(&context);
    return ToHex(context.digest, sizeof context.digest);
}

std::string OpenSslMd5Hex(const std::vector<unsigned char>& message) {
    unsigned char digest[16];
    OpenSslMd5(message.data(), message.size(), digest);
    return ToHex(digest, sizeof digest);
}

struct Rfc1321Vector {
    std::string message;
    std::string digest;
};

// The test suite of RFC 1321, appendix A.5. The 62-byte message leaves 62 bytes in the last
// block, so its padding needs a block of its own.
const Rfc1321Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321SuiteInOneCallAndSplitAtEveryOffset) {
    for (const auto& vector : kRfc1321Suite) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(vector.message.data());
        const auto length = static_cast<unsigned int>(vector.message.size());
        EXPECT_EQ(Md5Hex({length}, bytes), vector.digest) << '"' << vector.message << '"';
        for (unsigned int split = 0; split <= length; ++split) {
            // The empty piece in the middle must leave the bytes buffered so far untouched: "abc"
            // split at 1 is fed as 1, 0 and 2 bytes.
            EXPECT_EQ(Md5Hex({split, 0, length - split}, bytes), vector.digest)
                << '"' << vector.message << "\" split at " << split;
        }
    }
}

TEST(Md5, RandomMessagesSplitAtRandomPointsMatchOpenSsl) {
    std::mt19937 random(1321);
    for (int round = 0; round < 300; ++round) {
        std::vector<unsigned char> message(random() % 3000);
        for (auto& byte : message) {
            byte = static_cast<unsigned char>(random());
        }
        std::vector<unsigned int> pieces;
        for (unsigned int left = static_cast<unsigned int>(message.size()); left > 0;) {
            // The + 1 lets a piece take all that is left, so the loop can end; zero is possible
            // too, and then left stays as it was and another piece is drawn.
            unsigned int piece = random() % (left + 1);
            pieces.push_back(piece);
            left -= piece;
        }
        EXPECT_EQ(Md5Hex(pieces, message.data()), OpenSslMd5Hex(message))
            << "length " << message.size() << " in " << pieces.size() << " pieces";
    }
}

TEST(Md5, ContextIsReusableAfterInit) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>("something else"), 14);
    MD5Final(&context);
    // Init must drop the state and the length of the first message, or the 14 bytes before would
    // count into the digest of "abc".
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>("abc"), 3);
    MD5Final(&context);
    EXPECT_EQ(ToHex(context.digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
