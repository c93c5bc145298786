// The help the terminal front end gives: its commands, and what each dialog's prompts take (the
// help button of the dialog's window).
#pragma once

#include <string>

// The commands of the idle prompt.
std::string CommandHelp();

// What to type in the dialog of this help context (0x20000 plus the dialog's template number).
std::string DialogHelp(unsigned helpContext);
