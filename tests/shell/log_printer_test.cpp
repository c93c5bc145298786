#include "monitor_view_fixture.h"

#include "shell/print_job.h"
#include "shell/view_commands.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The text of every page of a PDF, by poppler's pdftotext (package poppler-utils), which ends
// each page with a form feed.
std::vector<std::string> PdfPages(const fs::path& pdf) {
    const std::string strCommand = "pdftotext -layout '" + pdf.string() + "' - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(strCommand.c_str(), "r"), ::pclose);
    std::string strText;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        strText.append(buffer.data(), n);
    }
    std::vector<std::string> pages;
    for (size_t nStart = 0, nEnd; (nEnd = strText.find('\f', nStart)) != std::string::npos;
         nStart = nEnd + 1) {
        pages.push_back(strText.substr(nStart, nEnd - nStart));
    }
    EXPECT_FALSE(pages.empty()) << strText;
    return pages;
}

bool Contains(const std::string& strText, const std::string& strPart) {
    return strText.find(strPart) != std::string::npos;
}

void UsePdf(QPrinter& printer, const fs::path& pdf, QPageSize::PageSizeId paper) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(paper));
}

class LogPrinterTest : public MonitorViewTest {
protected:
    // Entries of one to four lines in all four styles, each line naming its entry.
    void AddEntries(int nEntries) {
        for (int i = 0; i < nEntries; ++i) {
            std::string text = "entry " + std::to_string(i) + " first";
            for (int nLine = 1; nLine < 1 + i % 4; ++nLine) {
                text += "\n\tentry " + std::to_string(i) + " line " + std::to_string(nLine);
            }
            view.AddText(text, static_cast<TextStyle>(i % 4));
        }
    }
};

TEST_F(LogPrinterTest, PrintsTheLogAsItWasWhenTheJobStarted) {
    AddEntries(60);
    Settle();
    // After a Save As the headers carry the whole title, file path included.
    doc.SetTitle("Monitor - /home/ann/kov.txt");
    const fs::path pdf = folder.Path() / "log.pdf";
    UsePdf(view.GetPrinter(), pdf, QPageSize::A4);
    const int nPages = CPrintJob(view.Log().CopyEntriesForPrinting(), doc.GetTitle())
                           .CountPages(view.GetPrinter());
    ASSERT_GE(nPages, 2);

    int nPaintsWhileOpen = -1;
    OnNextModal(&view, [&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QPrintDialog*>(pModal);
        ASSERT_NE(pDialog, nullptr) << "expected the Print dialog";
        EXPECT_EQ(pDialog->maxPage(), nPages);
        // The session goes on appending while the job runs: the view takes the entry but
        // does not paint it, and the job does not print it.
        const int nPaintsBefore = paints.nPaints;
        view.AddText("arrived during the job", STYLE_RED);
        QTest::qWait(50);
        nPaintsWhileOpen = paints.nPaints - nPaintsBefore;
        pDialog->accept();
    });
    const int nPaintsBefore = paints.nPaints;
    EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_ALT));
    EXPECT_EQ(nPaintsWhileOpen, 0);
    Settle();
    EXPECT_GT(paints.nPaints, nPaintsBefore);
    EXPECT_EQ(view.Log().Entries().back().text, "arrived during the job");

    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(static_cast<int>(pages.size()), nPages);
    for (size_t nPage = 0; nPage < pages.size(); ++nPage) {
        EXPECT_TRUE(Contains(pages[nPage],
                             "Monitor - /home/ann/kov.txt / Page " + std::to_string(nPage + 1)))
            << pages[nPage];
        EXPECT_FALSE(Contains(pages[nPage], "arrived during the job"));
    }
    // Every entry on one page, whole: its first and its last line together.
    for (int i = 0; i < 60; ++i) {
        const std::string strFirst = "entry " + std::to_string(i) + " first";
        const std::string strLast =
            i % 4 == 0 ? strFirst : "entry " + std::to_string(i) + " line " + std::to_string(i % 4);
        int nPagesWithEntry = 0;
        for (const std::string& page : pages) {
            if (Contains(page, strFirst)) {
                ++nPagesWithEntry;
                EXPECT_TRUE(Contains(page, strLast)) << strLast;
            }
        }
        EXPECT_EQ(nPagesWithEntry, 1) << strFirst;
    }
}

TEST_F(LogPrinterTest, PreviewShowsOnePageAtATime) {
    AddEntries(60);
    view.GetPrinter().setPageSize(QPageSize(QPageSize::Letter));
    const int nPages =
        CPrintJob(view.Log().CopyEntriesForPrinting(), "Monitor").CountPages(view.GetPrinter());

    OnNextModal(&view, [&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QPrintPreviewDialog*>(pModal);
        ASSERT_NE(pDialog, nullptr) << "expected the preview";
        auto* pPages = pDialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pPages, nullptr);
        EXPECT_EQ(pPages->viewMode(), QPrintPreviewWidget::SinglePageView);
        EXPECT_EQ(pPages->pageCount(), nPages);
        pDialog->reject();
    });
    EXPECT_TRUE(view.OnCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_GE(nPages, 2);
}

// The words of a PDF with where they stand, by pdftotext -bbox: (left, top, right, word).
struct PdfWord {
    double left;
    double top;
    double right;
    std::string text;
};

std::vector<PdfWord> PdfWords(const fs::path& pdf) {
    const std::string strCommand = "pdftotext -bbox '" + pdf.string() + "' - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(strCommand.c_str(), "r"), ::pclose);
    std::vector<PdfWord> words;
    std::array<char, 1024> line;
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        PdfWord word{};
        double bottom = 0;
        std::array<char, 256> text{};
        if (std::sscanf(line.data(),
                        " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
                        &word.left, &word.top, &word.right, &bottom, text.data()) == 5) {
            word.text = text.data();
            words.push_back(word);
        }
    }
    return words;
}

// Tab stops every eight characters of the print font: the colons of the new PIN's two lines
// stand one above the other, sixteen characters from the lines' start.
TEST_F(LogPrinterTest, TabsAlignOnPaper) {
    const std::string text = "Ent. PIN\t: ****\nEnt. Re-PIN\t: ****";
    std::vector<TextEntry> entries;
    for (TextStyle style : {STYLE_NORMAL, STYLE_BLUE, STYLE_RED, STYLE_GREY}) {
        entries.push_back(TextEntry{13, -1, style, text});
    }
    const fs::path pdf = folder.Path() / "tabs.pdf";
    QPrinter printer(QPrinter::HighResolution);
    UsePdf(printer, pdf, QPageSize::A4);
    ASSERT_TRUE(CPrintJob(entries, "Monitor").Print(printer));
    const std::vector<PdfWord> words = PdfWords(pdf);
    int nLines = 0;
    for (const PdfWord& start : words) {
        if (start.text != "Ent.") {
            continue;
        }
        ++nLines;
        // Four characters of the font give its advance.
        const double advance = (start.right - start.left) / 4;
        const auto colon = std::find_if(words.begin(), words.end(), [&](const PdfWord& word) {
            return word.text == ":" && std::abs(word.top - start.top) < 1;
        });
        ASSERT_NE(colon, words.end()) << "no colon in the line at " << start.top;
        EXPECT_NEAR((colon->left - start.left) / advance, 16, 0.05) << "line at " << start.top;
    }
    EXPECT_EQ(nLines, 8);
}

// The lines counted for a page are the lines that fit below its rule, on every paper, and
// entries of one line fill the pages to the last line.
TEST_F(LogPrinterTest, PagesHoldTheLinesThatFitBelowTheRule) {
    for (QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter, QPageSize::A6}) {
        QPrinter printer(QPrinter::HighResolution);
        UsePdf(printer, folder.Path() / "geometry.pdf", paper);
        printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);

        const PrintPageGeometry geometry = CPrintJob({}, "Monitor").Geometry(printer);
        const int nLines = geometry.linesPerPage;
        const std::string strPaper = QPageSize(paper).name().toStdString();
        EXPECT_LE(geometry.bodyTop + nLines * geometry.lineSpacing, geometry.pageHeight)
            << strPaper;
        EXPECT_GT(geometry.bodyTop + (nLines + 1) * geometry.lineSpacing, geometry.pageHeight)
            << strPaper;
        // The body starts below the rule, which lies below the header, all inside the page.
        EXPECT_LT(geometry.headerTop, geometry.ruleY);
        EXPECT_LT(geometry.ruleY, geometry.bodyTop);

        std::vector<TextEntry> lines(2 * nLines, TextEntry{13, -1, STYLE_BLUE, "one line"});
        EXPECT_EQ(CPrintJob(lines, "Monitor").CountPages(printer), 2) << strPaper;
        lines.push_back(lines.back());
        EXPECT_EQ(CPrintJob(lines, "Monitor").CountPages(printer), 3) << strPaper;
    }
}

} // namespace
