// What --check-profile reports: each thing the client would ignore or cannot read, at its line.
#include "settings/profile_check.h"

#include <gtest/gtest.h>

namespace {

using Severity = ProfileFinding::Severity;

// A well-formed key of 128 hexadecimal digits, for records whose key should draw no finding.
const std::string kKey(128, 'a');

// Turns the findings, in the order reported, into lines such as "2 error: ...", so that one string
// comparison covers line, severity, wording and order. An empty result means that nothing was
// found.
std::string Findings(const std::string& text) {
    std::string shown;
    for (const ProfileFinding& finding : CheckProfile(text))
        shown += std::to_string(finding.line) +
                 (finding.severity == Severity::ERROR ? " error: " : " warning: ") + finding.text +
                 "\n";
    return shown;
}

// The text also holds spellings that must pass without a finding: "on" in lower case, a blank
// after the comma in Locked, and prxport in lower case. The absent User2 to User5 are no fault
// either.
TEST(ProfileCheck, AProfileAsTheClientWritesItAndAPolicyHaveNothingToReport) {
    // Record 2 is what the client leaves of a removed record: its title emptied, "Len" below it.
    EXPECT_EQ(Findings("; a comment\n[KOV]\nUser1=alice\nCentralSite=10.0.0.1\nPrxPort=5656\n"
                       "RejectNewClients=on\nNotifications=OFF\n[Trust]\nTitle1=HQ\nName1=HQ\n"
                       "Address1=10.0.0.1\nSerial1=S1\nPublicKey1=" +
                       kKey + "\nTitle2=\nName2=Old\nLen=1\n[TEXT_VIEW]\nTxtPath=/tmp\n"
                              "[Policy]\nLocked=CentralSite, prxport\nManagedRoutersOnly=ON\n"),
              "");
}

// A profile text with the exact report expected for it; `what` only labels the case when it fails.
struct Case {
    const char* what;
    std::string text;
    std::string findings;
};

// Lines count from 1. A finding about a whole record stands at the record's first line, and a
// missing Len, which has no line of its own, at the first line inside [Trust]. A wrong Len is
// reported at the Len line, and a bad key at its PublicKey line.
TEST(ProfileCheck, ReportsEachFaultAtItsLine) {
    const std::string record1 = "Title1=A\nName1=A\nAddress1=10.0.0.1\nSerial1=S1\nPublicKey1=";
    // Two cases turn on fine points. A record above Len is an error here because its title is
    // filled, unlike the emptied one in the test above. Records are compared without regard to
    // case, so a, s1 and a key of A's repeat A, S1 and a key of a's; that pair gets the repeat
    // warning alone, without a second one for the shared serial number.
    const Case cases[] = {
        {"unknown section, key and stray text",
         "[KOV]\nPort=1\nnonsense\n[Other]\nX=1\n",
         "2 warning: unknown key Port in [KOV]: ignored\n"
         "3 warning: \"nonsense\" is neither [SECTION] nor KEY=VALUE: ignored\n"
         "4 warning: unknown section [Other]: ignored\n"},
        {"repeated section and key, a key in no section",
         "X=1\n[KOV]\nPrxPort=1\nprxport=2\n[kov]\nPrxPort=3\n",
         "1 warning: X is in no section: ignored\n"
         "4 warning: prxport again: only the first is read\n"
         "5 warning: [kov] again: only the first [kov] is read, this one is ignored\n"},
        {"a port that is none, a choice that is neither", "[KOV]\nPrxPort=70000\nNotifications=no\n",
         "2 error: PrxPort=70000 is no port from 1 to 65535\n"
         "3 warning: Notifications=no is neither ON nor OFF: read as ON\n"},
        {"a key too short, a key not hex",
         "[Trust]\nLen=2\n" + record1 + "abc\nPublicKey2=" + std::string(127, 'a') + "g\n"
             "Title2=B\nName2=B\nAddress2=10.0.0.2\nSerial2=S2\n",
         "7 error: PublicKey1 has 3 hexadecimal digits, not 128: no router's key agrees with it\n"
         "8 error: PublicKey2 is not hexadecimal: no router's key agrees with it\n"},
        {"Len above the records, and none at all",
         "[Trust]\nLen=2\n" + record1 + kKey + "\n",
         "2 error: Len=2, but records go up to 1 only\n"},
        {"a record above Len that was meant to be read",
         "[Trust]\nLen=1\n" + record1 + kKey + "\nTitle2=B\nName2=B\n",
         "2 error: Len=1, but there are records up to 2: those above 1 are ignored\n"},
        {"a record that lacks keys", "[Trust]\nLen=1\nTitle1=A\nSerial1=S1\n",
         "3 warning: record 1 has no Name1, Address1, PublicKey1: empty\n"},
        {"no Len", "[Trust]\n" + record1 + kKey + "\n",
         "2 error: [Trust] has no Len: none of its records is read\n"},
        {"duplicate records, a serial number twice",
         "[Trust]\nLen=3\n" + record1 + kKey + "\nTitle2=a\nName2=a\nAddress2=10.0.0.1\n"
             "Serial2=s1\nPublicKey2=" + std::string(128, 'A') + "\nTitle3=C\nName3=C\n"
             "Address3=10.0.0.3\nSerial3=S1\nPublicKey3=\n",
         "8 warning: record 2 repeats record 1\n"
         "13 warning: record 3 has the serial number of record 1: a router with that serial "
         "number is taken for the earlier record\n"},
        {"unknown locked name", "[Policy]\nLocked=CentralSite,Port\nManagedRoutersOnly=yes\n",
         "2 error: Locked names Port, which is no setting that can be locked (CentralSite, "
         "PrxPort, RejectNewClients, Notifications): nothing is locked by it\n"
         "3 warning: ManagedRoutersOnly=yes is neither ON nor OFF: read as OFF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing the whole report makes an extra finding fail the case just as a missing one
        // does.
        EXPECT_EQ(Findings(c.text), c.findings);
    }
}

} // namespace
