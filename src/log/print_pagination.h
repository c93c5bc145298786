// Printing the monitor log, without the printer: which entry goes on which page, how many pages
// there are, and what each page and entry is printed with. The printing code draws just that.
#pragma once

#include "log/text_entry.h"

#include <string>
#include <vector>

// Every margin of a printed page, in hundredths of an inch.
constexpr int kPrintMargin = 50;

// Lines of the print font that fit between the top and bottom margins; all values in the same
// unit. At least one, so that a page too small for a line still prints its entry.
int LinesPerPage(int nPageHeight, int nTopMargin, int nBottomMargin, int nLineHeight);

// The text above the rule of page nPage (from 1).
std::string PageHeaderText(const std::string& strDocumentTitle, int nPage);

// The printed font variant of a style, weights on the 100 to 900 scale.
struct PrintFontVariant {
    int nWeight = 400;
    bool bItalic = false;
    bool bUnderline = false;
};
PrintFontVariant PrintFontVariantOf(TextStyle style);

// The pages of one print job, over a copy of the log taken when the job was prepared: entries
// are never split, and one that would run past the end of a page opens the next page.
class CPrintPagination {
public:
    CPrintPagination(std::vector<TextEntry> snapshot, int nLinesPerPage);

    int GetLinesPerPage() const { return m_nLinesPerPage; }
    // Counted by the same layout that places the entries, so every entry has a page.
    int GetPageCount() const { return m_nPageCount; }
    // The entries printed on page nPage (from 1), oldest first.
    std::vector<const TextEntry*> EntriesOnPage(int nPage) const;
    const std::vector<TextEntry>& GetSnapshot() const { return m_snapshot; }

private:
    std::vector<TextEntry> m_snapshot;
    std::vector<int> m_anPageOfEntry;
    int m_nLinesPerPage = 1;
    int m_nPageCount = 0;
};
