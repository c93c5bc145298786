/*
 * Joins the shared About texts into one string, adding no line break after the last.
 */
#include "console/about_text.h"

#include "dialogs/about_texts.h"

std::string AboutText() {
    return "=== " + std::string(AboutTexts::TITLE) + " ===\n" + AboutTexts::PROGRAM + "\n" +
           AboutTexts::ProtocolVersionLine() + "\n" + AboutTexts::MAKER + "\n" +
           AboutTexts::VersionLine() + "\n" + AboutTexts::SIGNATURE;
}
