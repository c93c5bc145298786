#include "shell/print_job.h"

#include "dialogs/qt_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Courier New 11 pt, or the desktop's fixed-pitch font where no Courier is to be had: the page
// layout counts in characters and expects every character to be as wide as any other. No style
// hint: with one, fontconfig skips its metric-compatible stand-ins for Courier New.
QFont PlainPrintFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(11);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(11);
    }
    return font;
}

} // namespace

CPrintJob::CPrintJob(std::vector<TextEntry> snapshot, std::string strDocumentTitle)
    : m_snapshot(std::move(snapshot)), m_strDocumentTitle(std::move(strDocumentTitle)) {}

CPrintJob::Fonts CPrintJob::MakeFonts(const QPrinter& printer) const {
    Fonts fonts;
    fonts.header = PlainPrintFont();
    // One spacing for every variant, the largest, so that lines counted are lines that fit.
    for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY}) {
        const QFont font = StyleFont(fonts.header, style);
        const QFontMetricsF metrics(font, &printer);
        fonts.body[StyleSlot(style)] = {font, 0, 8 * CharacterAdvance(metrics)};
        fonts.lineSpacing = std::max(fonts.lineSpacing, std::ceil(metrics.lineSpacing()));
    }
    for (TextBlockFormat& format : fonts.body) {
        format.lineSpacing = fonts.lineSpacing;
    }
    return fonts;
}

PrintPageGeometry CPrintJob::LayOut(const QPrinter& printer, const Fonts& fonts) const {
    const qreal dpi = printer.resolution();
    const auto Hundredths = [dpi](int n) { return n * dpi / 100; };
    const QFontMetricsF header(fonts.header, &printer);
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());

    PrintPageGeometry geometry;
    geometry.textLeft = 10 * CharacterAdvance(header);
    geometry.headerTop = Hundredths(25);
    geometry.ruleY = Hundredths(35) + header.height();
    geometry.bodyTop = Hundredths(60) + header.height();
    geometry.pageWidth = area.width();
    geometry.pageHeight = area.height();
    geometry.lineSpacing = fonts.lineSpacing;
    // Counted in the space below the rule: counting the whole page between the margins would
    // let the last lines run off the paper.
    geometry.linesPerPage =
        LinesPerPage(static_cast<int>(area.height()), static_cast<int>(std::ceil(geometry.bodyTop)),
                     0, static_cast<int>(fonts.lineSpacing));
    return geometry;
}

PrintPageGeometry CPrintJob::Geometry(const QPrinter& printer) const {
    return LayOut(printer, MakeFonts(printer));
}

int CPrintJob::CountPages(const QPrinter& printer) const {
    return CPrintPagination(m_snapshot, Geometry(printer).linesPerPage).GetPageCount();
}

bool CPrintJob::Print(QPrinter& printer) const {
    const Fonts fonts = MakeFonts(printer);
    const PrintPageGeometry geometry = LayOut(printer, fonts);
    const CPrintPagination pagination(m_snapshot, geometry.linesPerPage);
    int nFirst = 1;
    int nLast = pagination.GetPageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        nFirst = std::max(nFirst, printer.fromPage());
        nLast = std::min(nLast, printer.toPage());
    }
    if (nFirst > nLast) {
        return true;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Where the printing system cannot make copies itself, the job prints them one by one.
    const int nCopies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    bool bFirstPage = true;
    for (int nCopy = 0; nCopy < nCopies; ++nCopy) {
        for (int nPage = nFirst; nPage <= nLast; ++nPage) {
            if (!bFirstPage) {
                printer.newPage();
            }
            bFirstPage = false;
            PrintPageHeader(painter, fonts, geometry, nPage);
            PrintPageBody(painter, fonts, geometry, pagination, nPage);
        }
    }
    return painter.end();
}

void CPrintJob::PrintPageHeader(QPainter& painter, const Fonts& fonts,
                                const PrintPageGeometry& geometry, int nPage) const {
    painter.setFont(fonts.header);
    // A rule a hundredth of an inch thick: one device pixel all but vanishes on a fine printer.
    painter.setPen(QPen(Qt::black, painter.device()->logicalDpiY() / 100.0));
    const QFontMetricsF metrics(fonts.header, painter.device());
    painter.drawText(QPointF(geometry.textLeft, geometry.headerTop + metrics.ascent()),
                     ToQString(PageHeaderText(m_strDocumentTitle, nPage)));
    painter.drawLine(QPointF(0, geometry.ruleY), QPointF(geometry.pageWidth, geometry.ruleY));
}

void CPrintJob::PrintPageBody(QPainter& painter, const Fonts& fonts,
                              const PrintPageGeometry& geometry, const CPrintPagination& pagination,
                              int nPage) const {
    const qreal kEverything = std::numeric_limits<qreal>::max();
    qreal y = geometry.bodyTop;
    for (const TextEntry* pEntry : pagination.EntriesOnPage(nPage)) {
        DrawTextBlock(painter, fonts.body[StyleSlot(pEntry->style)], QPointF(geometry.textLeft, y),
                      ToQString(pEntry->text), -kEverything, kEverything);
        y += LineCount(pEntry->text) * geometry.lineSpacing;
    }
}
