// Saving the monitor log to a text file. Save writes to the file chosen last and asks for one
// the first time; Save As always asks. The folder last saved to is remembered in the profile.
#pragma once

#include <functional>
#include <string>

class CPRXDoc;
class CTextView;
class IMessageBox;
class ProfileFile;

class CLogSaver {
public:
    CLogSaver(CTextView& view, CPRXDoc& doc, ProfileFile& profile, IMessageBox& messageBox);

    void SaveToFile();
    void SaveAs();
    // What the Save dialog's Help button opens: the help at a context number.
    void SetHelp(std::function<void(unsigned)> help) { m_help = std::move(help); }

    // "" until the user chose a file.
    const std::string& GetSavedFilePath() const { return m_strSavedFilePath; }

private:
    CTextView& m_view;
    CPRXDoc& m_doc;
    ProfileFile& m_profile;
    IMessageBox& m_messageBox;
    std::function<void(unsigned)> m_help;
    std::string m_strSavedFilePath;
};
