/*
 * Puts each entry into the model before the terminal prints it.
 */
#include "console/console_log.h"

#include "console/terminal.h"

void ConsoleLog::AddText(const std::string& text, TextStyle style) {
    m_model.AddText(text, style);
    m_terminal.PrintLog(text, style);
}
