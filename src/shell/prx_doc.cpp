/*
 * Stores the title before emitting TitleChanged, so a slot reads the new one; setting the title it
 * already has emits nothing.
 */
#include "shell/prx_doc.h"

#include "platform/string_table.h"

CPRXDoc::CPRXDoc(QObject* parent) : QObject(parent), m_strTitle(LoadString(IDS_MONITOR_TITLE)) {}

void CPRXDoc::SetTitle(const std::string& strTitle) {
    if (strTitle == m_strTitle) {
        return;
    }
    m_strTitle = strTitle;
    emit TitleChanged();
}

std::string CPRXDoc::GetWindowTitle() const {
    return m_strTitle + " - " + LoadString(IDS_KOV_LOGIN);
}
