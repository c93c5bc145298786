// The PIN mode dialog: the user lets the central site generate the new PIN or enters it.
#pragma once

#include "dialogs/dialog_outcome.h"

class CPinModeDlg {
public:
    static constexpr int TEMPLATE_ID = 147;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    // The template's texts, which every front end shows.
    static constexpr const char* TITLE = "Create your new PIN";
    static constexpr const char* GENERATE_LABEL = "Generate a new PIN automatically";
    static constexpr const char* ENTER_LABEL = "Enter the new PIN manually";
    static constexpr const char* INFO =
        "Allow the central site to assign your new PIN or pick it manually.";

    // Which radio button is selected when the dialog opens.
    bool GenerateSelectedAtStart() const { return m_bGenerate != 0; }
    // OK with the state of the radio button "Generate a new PIN automatically".
    int OnOK(bool generateSelected);

    // Input: the preselected choice; output on IDOK: 1 generate, 0 enter manually.
    int m_bGenerate = 0;
};
