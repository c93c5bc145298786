// The one place where text from outside is made safe to show. A router's name, serial number,
// info text and PIN, a file name and a profile value may hold bytes that a terminal takes as
// commands (cursor movement, erasing), line breaks that fake lines of their own, or bytes that
// are not text at all. Shown, each such byte is written as \xHH, so that the user sees what was
// sent and nothing it could do. The bytes themselves are kept wherever they are stored.
#pragma once

#include <string>
#include <string_view>

// Made visible: C0 controls (line breaks and tabs included), DEL, C1 controls (as UTF-8 encodes
// them) and every byte that is not part of valid UTF-8. Valid UTF-8 text stays as it is.
std::string VisibleText(std::string_view text);

// The same for a text whose own layout uses line breaks and tabs (a log entry, the text of a
// box): those two stay. Its outside pieces must have been through VisibleText already, or a
// line break among them would still fake a line.
std::string VisibleLayout(std::string_view text);

// Whether the text holds a C0 control character or DEL: never part of a user name, passcode or
// PIN, where a NUL would cut what is sent and a line break would break the profile.
bool HasControlCharacters(std::string_view text);
