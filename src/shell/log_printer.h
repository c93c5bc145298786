// Printing and previewing the monitor log through the desktop's print dialogs. The printer and
// its settings last from one job to the next.
#pragma once

#include "log/text_entry.h"

#include <QPrinter>

#include <string>
#include <vector>

class QWidget;

class CLogPrinter {
public:
    // Half an inch of margin on every side.
    CLogPrinter();

    QPrinter& GetPrinter() { return m_printer; }

    // Asks with the Print dialog, then prints the copy of the log. An empty log is refused
    // before any dialog: there is nothing to print.
    void Print(std::vector<TextEntry> snapshot, const std::string& strDocumentTitle,
               QWidget* pParent);
    // Shows the pages one at a time; the preview's own Print button prints them.
    void Preview(std::vector<TextEntry> snapshot, const std::string& strDocumentTitle,
                 QWidget* pParent);

private:
    QPrinter m_printer;
};
