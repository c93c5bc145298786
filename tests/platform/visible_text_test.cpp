#include "platform/visible_text.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ControlsAndBytesThatAreNotUtf8AreWrittenOutAndTextStays) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"KOV-SIM 1", "KOV-SIM 1"},
        {"", ""},
        {"\033[2J\033[H", "\\x1b[2J\\x1b[H"},
        {"a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
        {std::string("bob\0evil", 8), "bob\\x00evil"},
        {"del\x7f", "del\\x7f"},
        // Valid UTF-8 stays: two, three and four bytes.
        {"Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x94\x91",
         "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x94\x91"},
        // C1 controls, as UTF-8 encodes them (U+009B is a CSI of its own) and as single bytes.
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\xc2\xa0", "\xc2\xa0"},
        // Latin-1, a lone continuation byte, a cut sequence, an overlong form, a surrogate and a
        // code point beyond U+10FFFF.
        {"Z\xfcrich", "Z\\xfcrich"},
        {"\x80", "\\x80"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;
    }
}

TEST(VisibleText, LayoutKeepsLineBreaksAndTabsOnlyAndNeedsNoSecondPass) {
    EXPECT_EQ(VisibleLayout("Router\t\t: a\nInfo\r\033[1A\x85"),
              "Router\t\t: a\nInfo\\x0d\\x1b[1A\\x85");
    const std::string once = VisibleText("\033]0;title\a\n");
    EXPECT_EQ(VisibleLayout(once), once);
    EXPECT_EQ(VisibleText(once), once);
}

} // namespace
