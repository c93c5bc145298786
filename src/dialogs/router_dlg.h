// The router dialog: one trusted router's name, IP address, serial number and public key, for
// the Add and Properties buttons of the configuration dialog. No field is checked here.
#pragma once

#include "dialogs/dialog_outcome.h"

#include <string>

class CRouterDlg {
public:
    static constexpr int TEMPLATE_ID = 137;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    // The texts, each front end's alike; & marks the keyboard letter.
    static constexpr const char* TITLE = "Add/Properties";
    static constexpr const char* NAME_LABEL = "&KELDO Name:";
    static constexpr const char* ADDRESS_LABEL = "&IP Address:";
    static constexpr const char* SERIAL_LABEL = "&Serial Number:";
    static constexpr const char* KEY_LABEL = "&Public key:";
    static constexpr const char* INFO =
        "This Router is allowed to request your login information. ";

    // OK with the texts of the four edits.
    int OnOK(const std::string& name, const std::string& address, const std::string& serial,
             const std::string& key);

    bool AllFieldsEmpty() const;

    std::string m_strRouterName;
    std::string m_strRouterSerial;
    std::string m_strRouterKey;
    std::string m_strRouterAddress;
    std::string m_strCaption; // replaces the template's caption when not empty
};
