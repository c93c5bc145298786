/*
 * Gives every log entry its page once, in the constructor, by counting lines over the copied
 * entries; later queries only compare the stored page numbers. An empty log has no pages.
 */
#include "log/print_pagination.h"

#include <algorithm>

int LinesPerPage(int nPageHeight, int nTopMargin, int nBottomMargin, int nLineHeight) {
    if (nLineHeight <= 0) {
        return 1;
    }
    return std::max(1, (nPageHeight - nTopMargin - nBottomMargin) / nLineHeight);
}

std::string PageHeaderText(const std::string& strDocumentTitle, int nPage) {
    return strDocumentTitle + " / Page " + std::to_string(nPage);
}

PrintFontVariant PrintFontVariantOf(TextStyle style) {
    switch (style) {
    case STYLE_BLUE:
        return {700, false, false};
    case STYLE_RED:
        return {800, true, false};
    case STYLE_GREY:
        return {200, true, true};
    case STYLE_NORMAL:
        break;
    }
    return {400, false, false};
}

CPrintPagination::CPrintPagination(std::vector<TextEntry> snapshot, int nLinesPerPage)
    : m_snapshot(std::move(snapshot)), m_nLinesPerPage(std::max(1, nLinesPerPage)) {
    int nLine = 0;
    int nPageEnd = 0;
    for (const TextEntry& entry : m_snapshot) {
        const int nFirstLine = nLine;
        nLine += LineCount(entry.text);
        if (nLine > nPageEnd) {
            ++m_nPageCount;
            nPageEnd = nFirstLine + m_nLinesPerPage;
        }
        m_anPageOfEntry.push_back(m_nPageCount);
    }
}

std::vector<const TextEntry*> CPrintPagination::EntriesOnPage(int nPage) const {
    std::vector<const TextEntry*> onPage;
    for (size_t i = 0; i < m_snapshot.size(); ++i) {
        if (m_anPageOfEntry[i] == nPage) {
            onPage.push_back(&m_snapshot[i]);
        }
    }
    return onPage;
}
