// How a dialog's texts read on the terminal: its caption as a header line, its labels without
// the keyboard marks that only a window can use.
#pragma once

#include <string>

inline std::string Header(const std::string& title) {
    return "=== " + title + " ===";
}

// The label without its keyboard mark: "&Passcode:" reads "Passcode:".
inline std::string WithoutMnemonic(std::string label) {
    if (size_t at = label.find('&'); at != std::string::npos) {
        label.erase(at, 1);
    }
    return label;
}
