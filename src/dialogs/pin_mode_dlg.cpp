/*
 * Records the choice as 1 or 0 and returns IDOK.
 */
#include "dialogs/pin_mode_dlg.h"

int CPinModeDlg::OnOK(bool generateSelected) {
    m_bGenerate = generateSelected ? 1 : 0;
    return IDOK;
}
