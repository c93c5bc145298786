/*
 * Stores the four texts as given and returns IDOK even when all are empty, a case AllFieldsEmpty
 * lets the caller detect.
 */
#include "dialogs/router_dlg.h"

int CRouterDlg::OnOK(const std::string& name, const std::string& address, const std::string& serial,
                     const std::string& key) {
    m_strRouterName = name;
    m_strRouterAddress = address;
    m_strRouterSerial = serial;
    m_strRouterKey = key;
    return IDOK;
}

// The caption is not something the user enters, so it does not count here.
bool CRouterDlg::AllFieldsEmpty() const {
    return m_strRouterName.empty() && m_strRouterAddress.empty() && m_strRouterSerial.empty() &&
           m_strRouterKey.empty();
}
