// The monitor window's client area: the log painted in its colours, following the end of the
// log while the user looks at it, scrolled by the keys and the scroll bars. Saving and printing
// are commands of this view. The model decides every size and position; this paints them.
#pragma once

#include "log/monitor_log.h"
#include "platform/monitor_log.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

#include <array>
#include <functional>
#include <memory>

class CLogPrinter;
class CLogSaver;
class CPRXDoc;
class IMessageBox;
class ProfileFile;
class QPrinter;

class CTextView : public QAbstractScrollArea, public IMonitorLog {
    Q_OBJECT

public:
    // The document gives the titles, the profile keeps the folder saved to last, and the box
    // reports a file that could not be written.
    CTextView(CPRXDoc& doc, ProfileFile& profile, IMessageBox& messageBox,
              QWidget* pParent = nullptr);
    ~CTextView() override;

    // Appends one entry and repaints, except while a print job runs.
    void AddText(const std::string& text, TextStyle style) override;

    // Runs one of the view's commands (view_commands.h, and the scroll commands of
    // monitor_log.h) unless it is disabled; false for an id that is not the view's.
    bool OnCommand(unsigned nId);
    // Save, Save As, Print and Preview need an entry in the log; the rest are always enabled.
    bool IsCommandEnabled(unsigned nId) const;

    void SaveToFile();
    void SaveAs();
    // What the Save dialog's Help button opens: the help at a context number.
    void SetHelp(std::function<void(unsigned)> help);

    const MonitorLog& Log() const { return m_log; }
    // The colour the entries of a style are painted in, on the view's background.
    QColor StyleColour(TextStyle style) const;
    // The printer of every job, keeping the user's choices from one job to the next.
    QPrinter& GetPrinter();

signals:
    // Whether Save, Save As, Print and Preview are enabled may have changed.
    void CommandStatesChanged();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* pEvent) override;

private:
    // The styles' colours for the palette: the window text colour, and blue, red and grey that
    // stand out from the background.
    void ReadColours();
    void SyncScrollBars();
    void RunPrintJob(bool bPreview);
    CLogPrinter& Printer();

    MonitorLog m_log;
    CPRXDoc& m_doc;
    QFont m_font;
    std::array<QColor, 4> m_aColors;
    bool m_bRepaintOnAppend = true;
    bool m_bSyncingScrollBars = false;
    std::unique_ptr<CLogSaver> m_saver;
    // Made on first use: a printer brings in the print system (CUPS, and its TLS and service
    // discovery libraries), which a start that prints nothing does not need.
    std::unique_ptr<CLogPrinter> m_printer;
};
