/*
 * Runs a snapshot of the log through the desktop's print or preview dialog: both methods turn away
 * an empty one, build a CPrintJob from the rest and let it draw on the shared printer.
 */
#include "shell/log_printer.h"

#include "dialogs/modal_windows.h"

#include "shell/print_job.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

CLogPrinter::CLogPrinter() : m_printer(QPrinter::HighResolution) {
    const qreal kHalfInch = kPrintMargin / 100.0;
    m_printer.setPageMargins(QMarginsF(kHalfInch, kHalfInch, kHalfInch, kHalfInch),
                             QPageLayout::Inch);
}

void CLogPrinter::Print(std::vector<TextEntry> snapshot, const std::string& strDocumentTitle,
                        QWidget* pParent) {
    if (snapshot.empty()) {
        return;
    }
    const CPrintJob job(std::move(snapshot), strDocumentTitle);
    // The shared printer would otherwise keep the last job's range, say pages 2 to 3, and apply it
    // to this log.
    m_printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&m_printer, pParent);
    dialog.setMinMax(1, job.CountPages(m_printer));
    // Counted by ModalRun::Depth(), so an Exit waits until the dialog has returned.
    ModalRun run;
    if (dialog.exec() == QDialog::Accepted) {
        job.Print(m_printer);
    }
}

void CLogPrinter::Preview(std::vector<TextEntry> snapshot, const std::string& strDocumentTitle,
                          QWidget* pParent) {
    if (snapshot.empty()) {
        return;
    }
    const CPrintJob job(std::move(snapshot), strDocumentTitle);
    m_printer.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog dialog(&m_printer, pParent);
    // The preview can ask for its pages more than once, so the job outlives the dialog that refers
    // to it.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&job](QPrinter* pPrinter) { job.Print(*pPrinter); });
    if (auto* pPages = dialog.findChild<QPrintPreviewWidget*>()) {
        pPages->setViewMode(QPrintPreviewWidget::SinglePageView);
    }
    ModalRun run;
    dialog.exec();
}
