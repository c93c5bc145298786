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
        std::optional<std::string> answer = m_terminal.Ask(yesNo ? "[Yes/No] > " : "[OK] > ");
        if (!answer) {
            const int result = yesNo ? m_nAnswerWithoutInput : IDOK;
            m_terminal.Print(std::string("(no input: ") +
                             (result == IDYES  ? "Yes"
                              : result == IDNO ? "No"
                                               : "OK") +
                             ")");
            return result;
        }
        const std::string word = Lowered(*answer);
        if (!yesNo) {
            return IDOK;
        }
        if (word == "y" || word == "yes") {
            return IDYES;
        }
        if (word == "n" || word == "no") {
            return IDNO;
        }
        m_terminal.Print("Answer yes or no.");
    }
}

void ConsoleMessageBox::MessageBeep(unsigned /*type*/) {
    m_terminal.Beep();
}
