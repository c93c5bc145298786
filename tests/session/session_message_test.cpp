/*
 * Pins the wire format of session messages in both directions, with one record, m_msg, as the
 * target of Decode and the source of Encode. Decoding tests check the fields and the bit set of
 * received tags; encoding tests compare whole datagrams as hex. Clearing the record does not reset
 * the sequence counter, so the expected bytes depend on how many Encode calls came before in the
 * same test.
 */
#include "session/session_message.h"
#include "support/hex.h"
#include "support/router_datagram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const unsigned char kNoRouterKey[64] = {};
const unsigned char kNoSessionKey[8] = {};

class Codec : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&m_msg, 0, sizeof m_msg); }

    int Decode(const RouterDatagram& datagram) {
        return DecodeMessage(&m_msg, datagram.Data(), datagram.Length(), kNoRouterKey,
                             kNoSessionKey);
    }

    // Numbers the datagrams from 1 on, as the session does.
    std::string Encode() {
        unsigned char buffer[KOV_MAX_DATAGRAM];
        m_msg.m_nSequence = m_nNextSequence++;
        int length = EncodeMessage(&m_msg, buffer);
        // No hex text equals "failed", so an encoding error shows up as a plain mismatch.
        return length < 0 ? "failed" : ToHex(buffer, static_cast<size_t>(length));
    }

    // Bit n of the mask stands for attribute tag n.
    bool Present(int tag) const { return (m_msg.m_dwPresent >> tag) & 1; }

    SessionMessage m_msg;
    uint8_t m_nNextSequence = 1;
};

std::vector<unsigned char> Text(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST_F(Codec, HeaderAloneDecodesAndWrongTypesOrShortDatagramsDoNot) {
    const unsigned char poll[] = {0x46, 0x01, 0x02, 0x03};
    EXPECT_EQ(DecodeMessage(&m_msg, poll, 4, kNoRouterKey, kNoSessionKey), 0);
    EXPECT_EQ(m_msg.m_nType, KOV_POLL_REQ);
    EXPECT_EQ(m_msg.m_nVersion, 1);
    EXPECT_EQ(m_msg.m_nHeaderByte2, 2);
    EXPECT_EQ(m_msg.m_nSequence, 3);
    EXPECT_EQ(m_msg.m_dwPresent, 0u);

    // 0x00 and 0x07 are types that the client itself sends, as the encoding test below shows, yet
    // they are refused when received.
    for (unsigned char type : {0x00, 0x07, 0x3f, 0x49, 0x59}) {
        const unsigned char datagram[] = {type, 1, 1, 1};
        EXPECT_EQ(DecodeMessage(&m_msg, datagram, 4, kNoRouterKey, kNoSessionKey), -1)
            << "type " << int(type);
    }
    // Three bytes are one short of a header. The length is signed, so a negative one must be
    // refused too and not taken as a huge size.
    EXPECT_EQ(DecodeMessage(&m_msg, poll, 3, kNoRouterKey, kNoSessionKey), -1);
    EXPECT_EQ(DecodeMessage(&m_msg, poll, -1, kNoRouterKey, kNoSessionKey), -1);
}

TEST_F(Codec, LoginRequestFillsItsFieldsAndLeavesAbsentOnesAlone) {
    std::strcpy(m_msg.m_szUserName, "kept");
    std::vector<unsigned char> key(64);
    // Bytes 1 to 64 all differ, so a shifted or shortened copy of the key would show.
    for (size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<unsigned char>(i + 1);
    }
    RouterDatagram request(KOV_LOGIN_REQ);
    request.Add(ATTR_ROUTER_KEY, key)
        .Add(ATTR_ROUTER_NAME, Text("central"))
        .Add(ATTR_SERIAL, Text("12345678901"))
        .Add(ATTR_ROUTER_INFO, Text(std::string(128, 'i')))
        .Add(ATTR_CODE, {0xfe});

    ASSERT_EQ(Decode(request), 0);
    EXPECT_EQ(ToHex(m_msg.m_abRouterKey, 64), ToHex(key));
    EXPECT_STREQ(m_msg.m_szRouterName, "central");
    EXPECT_STREQ(m_msg.m_szSerial, "12345678901");
    EXPECT_EQ(std::string(m_msg.m_szRouterInfo), std::string(128, 'i'));
    // The code is a signed byte: FE reads as -2, not 254.
    EXPECT_EQ(m_msg.m_nCode, -2);
    // The five tags set 0xE84 and nothing more, so a stray bit for an absent attribute fails here
    // as well.
    EXPECT_EQ(m_msg.m_dwPresent, (1u << 7) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 2));
    EXPECT_STREQ(m_msg.m_szUserName, "kept");
}

// An over-long text empties its field, while an over-long challenge leaves the old bytes in place.
// Both still set their presence bit, so the bit says that an attribute arrived, not that its value
// was usable.
TEST_F(Codec, OverLongValuesAreTakenAsEmptyAndTheWalkGoesOn) {
    std::strcpy(m_msg.m_szRouterName, "before");
    std::memset(m_msg.m_abChallenge, 0x11, 8);
    RouterDatagram request(KOV_LOGIN_REQ);
    request.Add(ATTR_ROUTER_NAME, Text(std::string(70, 'n')))
        .Add(ATTR_CHALLENGE, std::vector<unsigned char>(9, 0x22)) // one byte too many
        .Add(ATTR_ROUTER_INFO, Text(std::string(300, 'x')))       // extended length form
        .Add(40, Text("skipped by its length"))
        .Add(ATTR_SERIAL, Text("after"));

    ASSERT_EQ(Decode(request), 0);
    EXPECT_STREQ(m_msg.m_szRouterName, "");
    EXPECT_STREQ(m_msg.m_szRouterInfo, "");
    EXPECT_EQ(ToHex(m_msg.m_abChallenge, 8), "1111111111111111");
    // The serial comes last, so it is read correctly only if the walk stepped over each earlier
    // value by its full length, the extended form and the unknown tag 40 included.
    EXPECT_STREQ(m_msg.m_szSerial, "after");
    EXPECT_TRUE(Present(ATTR_ROUTER_NAME));
    EXPECT_TRUE(Present(ATTR_CHALLENGE));
    EXPECT_TRUE(Present(ATTR_ROUTER_INFO));
}

TEST_F(Codec, TruncatedAttributesStopTheWalkWithoutFailing) {
    struct Case {
        const char* what;
        std::vector<unsigned char> tail;
    };
    // Each tail breaks off at a different point of an attribute. The last one announces 256 bytes,
    // 01 00 after the marker, and brings one.
    const Case cases[] = {
        {"a lone tag byte", {ATTR_SERIAL}},
        {"an extended length without its two bytes", {ATTR_SERIAL, 0xff}},
        {"an extended length with one of its bytes", {ATTR_SERIAL, 0xff, 0x00}},
        {"a value running past the end", {ATTR_SERIAL, 5, 'a', 'b'}},
        {"an extended value running past the end", {ATTR_SERIAL, 0xff, 0x01, 0x00, 'a'}},
    };
    for (const auto& c : cases) {
        // Without this, a name left by the case before could satisfy the check.
        std::memset(&m_msg, 0, sizeof m_msg);
        RouterDatagram request(KOV_LOGIN_REQ);
        request.Add(ATTR_ROUTER_NAME, Text("first")).Raw(c.tail);
        EXPECT_EQ(Decode(request), 0) << c.what;
        EXPECT_STREQ(m_msg.m_szRouterName, "first") << c.what;
        // The cut-off serial must not even set its presence bit; the name before it stays decoded.
        EXPECT_EQ(m_msg.m_dwPresent, 1u << ATTR_ROUTER_NAME) << c.what;
        EXPECT_STREQ(m_msg.m_szSerial, "") << c.what;
    }
}

TEST_F(Codec, ClearMessagesHaveTheirExactBytes) {
    m_msg.m_nType = KOV_POLL_ACK;
    EXPECT_EQ(Encode(), "06010101");

    std::memset(&m_msg, 0, sizeof m_msg);
    m_msg.m_nType = KOV_DISCONNECT_REQ;
    std::memcpy(m_msg.m_abChallenge, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // After the header come tag 4 with length 8 and the challenge, then tag 2 with length 1 and
    // the code. A code of zero is still written out.
    EXPECT_EQ(Encode(), "0701010204080102030405060708"
                        "020100");
    m_msg.m_nCode = 11;
    EXPECT_EQ(Encode(), "0701010304080102030405060708"
                        "02010b");

    std::memset(&m_msg, 0, sizeof m_msg);
    m_msg.m_nType = KOV_LOGIN_INIT;
    // This is the fourth call, hence sequence 04. The empty user name goes out as tag 0 with
    // length 0 and is not dropped.
    EXPECT_EQ(Encode(), "000101040000");
    // A full field has no room for a terminator, so the encoder must stop at the field's 64 bytes,
    // length 40 in hex, and not search on for a zero.
    std::memset(m_msg.m_szUserName, 'u', sizeof m_msg.m_szUserName); // no terminating zero
    EXPECT_EQ(Encode(), "000101050040" + ToHex(std::string(64, 'u')));

    m_msg.m_nType = KOV_LOGIN_RESP;
    // The user name is still set from above, but a login response carries just the challenge.
    std::memcpy(m_msg.m_abChallenge, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    EXPECT_EQ(Encode(), "0101010604080102030405060708");
    m_msg.m_nType = 0x30; // no client message: the header alone
    EXPECT_EQ(Encode(), "30010107");
}

TEST_F(Codec, TheHeaderIsTypeVersionOneOneAndTheRecordsSequence) {
    m_msg.m_nType = KOV_POLL_ACK;
    m_msg.m_nVersion = 9; // what a received datagram left has no say
    m_msg.m_nHeaderByte2 = 9;
    unsigned char buffer[KOV_MAX_DATAGRAM];
    // Both ends of the byte range are included: the encoder writes the number as it stands, and
    // zero is not special.
    for (int sequence : {0, 1, 200, 255}) {
        m_msg.m_nSequence = static_cast<uint8_t>(sequence);
        ASSERT_EQ(EncodeMessage(&m_msg, buffer), 4);
        EXPECT_EQ(ToHex(buffer, 4), "060101" + ToHex(&m_msg.m_nSequence, 1));
    }
}

TEST_F(Codec, PutAttributeWritesTagLengthAndValue) {
    unsigned char buffer[8] = {};
    // The returned pointer is where the next attribute would start: tag, length and one byte of
    // value make three.
    unsigned char* end = PutAttribute(buffer, ATTR_CODE, "\x2a", 1);
    EXPECT_EQ(end, buffer + 3);
    EXPECT_EQ(ToHex(buffer, 3), "02012a");
    // With length zero a null value is allowed, and only the tag and the zero length are written.
    EXPECT_EQ(PutAttribute(buffer, ATTR_PIN, nullptr, 0), buffer + 2);
    EXPECT_EQ(ToHex(buffer, 2), "0300");
}

} // namespace
