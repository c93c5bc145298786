// One print job of the monitor log: a copy of the log taken when the job starts, laid out on
// the printer's pages under a header and a rule, each entry in the font variant of its style.
// Which entry goes on which page is the pagination's decision; this only measures and draws.
#pragma once

#include "log/print_pagination.h"
#include "shell/text_block.h"

#include <array>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

// Where things go on a page, in the printer's device units from the top-left corner of the
// area inside the margins.
struct PrintPageGeometry {
    qreal textLeft = 0;
    qreal headerTop = 0;
    qreal ruleY = 0;
    qreal bodyTop = 0;
    qreal pageWidth = 0;
    qreal pageHeight = 0;
    qreal lineSpacing = 0;
    int linesPerPage = 1;
};

class CPrintJob {
public:
    CPrintJob(std::vector<TextEntry> snapshot, std::string strDocumentTitle);

    // The printer's pages change with its paper and resolution, so every call lays out anew.
    int CountPages(const QPrinter& printer) const;
    PrintPageGeometry Geometry(const QPrinter& printer) const;

    // Prints the pages in the printer's page range, or all of them; false when the printer
    // could not be opened.
    bool Print(QPrinter& printer) const;

private:
    struct Fonts {
        QFont header;
        std::array<TextBlockFormat, 4> body;
        qreal lineSpacing = 0;
    };
    Fonts MakeFonts(const QPrinter& printer) const;
    PrintPageGeometry LayOut(const QPrinter& printer, const Fonts& fonts) const;
    void PrintPageHeader(QPainter& painter, const Fonts& fonts, const PrintPageGeometry& geometry,
                         int nPage) const;
    void PrintPageBody(QPainter& painter, const Fonts& fonts, const PrintPageGeometry& geometry,
                       const CPrintPagination& pagination, int nPage) const;

    std::vector<TextEntry> m_snapshot;
    std::string m_strDocumentTitle;
};
