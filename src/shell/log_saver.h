// Saving the monitor log to a text file. Save writes to the file chosen last and asks for one
// the first time; Save As always asks. The folder last saved to is remembered in the profile.
#pragma once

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

    // "" until the user chose a file.
    const std::string& GetSavedFilePath() const { return m_strSavedFilePath; }

private:
    void ReportFailure(const std::string& strReason);

    CTextView& m_view;
    CPRXDoc& m_doc;
    ProfileFile& m_profile;
    IMessageBox& m_messageBox;
    std::string m_strSavedFilePath;
};
