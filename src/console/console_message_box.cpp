#include "console/console_message_box.h"

#include "console/terminal.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr unsigned MB_TYPEMASK = 0x000F;

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

int ConsoleMessageBox::MessageBox(const std::string& text, const std::string& caption,
                                  unsigned type) {
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    m_terminal.Print("--- " + caption + " ---\n" + text);
    for (;;) {
        std::optional<std::string> answer =
            m_terminal.Ask(yesNo ? "[Yes/No] > " : "[OK] > ", PromptKind::QUESTION);
        if (!answer) {
            const int result = yesNo ? m_nAnswerWithoutInput : IDOK;
            m_terminal.Print(std::string("(no input: ") +
                             (result == IDYES  ? "Yes"
                              : result == IDNO ? "No"
                                               : "OK") +
                             ")");
            return result;
        }
        // Only the box's own buttons answer it; an empty line is its default button, as Enter
        // is on the desktop.
        const std::string word = Lowered(*answer);
        if (!yesNo && (word.empty() || word == "ok")) {
            return IDOK;
        }
        if (yesNo && (word.empty() || word == "y" || word == "yes")) {
            return IDYES;
        }
        if (yesNo && (word == "n" || word == "no")) {
            return IDNO;
        }
        // The line is not repeated: it may be what the user went on typing for a passcode.
        m_terminal.Print(yesNo ? "Answer yes or no." : "Press Enter for OK.");
    }
}

void ConsoleMessageBox::MessageBeep(unsigned /*type*/) {
    m_terminal.Beep();
}
