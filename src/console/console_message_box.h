// Message boxes as prompts: the caption, the text, then the buttons to type. A box waits in a
// nested run of the event loop, as a modal box does.
#pragma once

#include "platform/message_box.h"

class Terminal;

class ConsoleMessageBox : public IMessageBox {
public:
    explicit ConsoleMessageBox(Terminal& terminal) : m_terminal(terminal) {}

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    void MessageBeep(unsigned type) override;

    // The answer a Yes/No box gets once nobody can answer (the input has ended, the program is
    // closing): No, unless the caller knows better.
    void SetAnswerWithoutInput(int answer) { m_nAnswerWithoutInput = answer; }

private:
    Terminal& m_terminal;
    int m_nAnswerWithoutInput = IDNO;
};
