// What a dialog model hands back to the front end that shows it. The models never show anything
// themselves, so the desktop and the terminal front end show the same boxes and move the same
// focus.
#pragma once

#include "platform/message_box.h"

#include <functional>
#include <string>
#include <vector>

// Dialog help contexts are this base plus the dialog's template number.
constexpr unsigned HELP_DIALOG_BASE = 0x20000;

// Opens the help page of a context number; the front end provides it.
using HelpCallback = std::function<void(unsigned helpContext)>;

struct DialogMessage {
    std::string text;
    std::string caption;
    unsigned style = MB_OK;
};

// The message box the dialogs show for refused input: caption "Error", stop icon, OK button.
inline DialogMessage ErrorMessage(std::string text) {
    return {std::move(text), "Error", MB_OK | MB_ICONHAND};
}

// The result of a button of a dialog: the messages to show (in this order, owned by the dialog),
// then the controls to empty and the control to focus, or the end of the modal run.
struct DialogOutcome {
    std::vector<DialogMessage> messages;
    std::vector<int> emptyControls; // control ids
    int focusControl = 0;           // control id; 0 leaves the focus where it is
    int endResult = 0;              // the result of the modal run; 0 while the dialog stays open

    bool Ends() const { return endResult != 0; }
};
