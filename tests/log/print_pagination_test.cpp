/*
 * Checks how log entries of differing line counts are spread over printed pages. EntriesOfLines
 * builds entries from line counts, a CPrintPagination takes them with a limit of lines per page,
 * and PagesOfEntries turns its page-by-page answers into one page number per entry. A case
 * therefore reads as line counts in, page numbers out, with pages counted from 1. The free
 * functions for page capacity and header text are called directly.
 */
#include "log/print_pagination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry of n lines gets n - 1 line breaks: a count of 3 at index 0 gives "entry 0\nmore\nmore".
// A count of 0 still gives one line.
std::vector<TextEntry> EntriesOfLines(const std::vector<int>& anLines) {
    std::vector<TextEntry> entries;
    for (size_t i = 0; i < anLines.size(); ++i) {
        std::string text = "entry " + std::to_string(i);
        for (int n = 1; n < anLines[i]; ++n) {
            text += "\nmore";
        }
        entries.push_back({13, 50, STYLE_NORMAL, text});
    }
    return entries;
}

// The page each entry is printed on, by asking every page up to one past the count.
std::vector<int> PagesOfEntries(const CPrintPagination& pagination) {
    const std::vector<TextEntry>& snapshot = pagination.GetSnapshot();
    // 0 is no page number, so an entry left at 0 was printed nowhere.
    std::vector<int> anPages(snapshot.size(), 0);
    for (int nPage = 1; nPage <= pagination.GetPageCount() + 1; ++nPage) {
        for (const TextEntry* pEntry : pagination.EntriesOnPage(nPage)) {
            // The subtraction gives the entry's index, which holds only while EntriesOnPage
            // returns pointers into this same snapshot.
            int& nAssigned = anPages[static_cast<size_t>(pEntry - snapshot.data())];
            EXPECT_EQ(nAssigned, 0) << "an entry printed twice";
            nAssigned = nPage;
        }
    }
    return anPages;
}

TEST(PrintPagination, LinesPerPageFitBetweenTheMarginsAndAreAtLeastOne) {
    struct Case {
        int nPageHeight, nTop, nBottom, nLineHeight, nExpected;
    };
    // 1100 less both margins leaves 1000: 1000 / 15 gives 66 and 1000 / 17 gives 58. A remainder
    // of 10, a negative one and a line height of 0 all end at 1.
    const Case cases[] = {
        {1100, 50, 50, 15, 66}, {1100, 50, 50, 17, 58}, {110, 50, 50, 15, 1},
        {60, 50, 50, 15, 1},    {1100, 50, 50, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinesPerPage(c.nPageHeight, c.nTop, c.nBottom, c.nLineHeight), c.nExpected)
            << c.nPageHeight << " / " << c.nLineHeight;
    }
}

TEST(PrintPagination, TwiceLinesPerPageOneLineEntriesFillExactlyTwoPages) {
    const CPrintPagination pagination(EntriesOfLines(std::vector<int>(10, 1)), 5);
    EXPECT_EQ(pagination.GetPageCount(), 2);
    EXPECT_EQ(PagesOfEntries(pagination), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
}

TEST(PrintPagination, EntriesAreNeverSplitAndEveryOneHasACountedPage) {
    struct Case {
        int nLinesPerPage;
        std::vector<int> anLines;
        std::vector<int> anPages;
    };
    // In the row with four lines per page, the first entry leaves one line free, too few for the
    // next, so the two-line entries fill page 2 and the last goes to page 3.
    const Case cases[] = {
        // Three two-line entries on three-line pages: six lines would count two pages.
        {3, {2, 2, 2}, {1, 2, 3}},
        {3, {1, 2, 1, 1}, {1, 1, 2, 2}},
        // Longer than a page: a page of its own.
        {3, {1, 5, 1}, {1, 2, 3}},
        {4, {3, 2, 2, 1}, {1, 2, 2, 3}},
        {1, {1, 1, 1}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const CPrintPagination pagination(EntriesOfLines(c.anLines), c.nLinesPerPage);
        EXPECT_EQ(PagesOfEntries(pagination), c.anPages);
        // Entries keep their order, so the last one's page is also the count; back() needs each
        // case to have an entry.
        EXPECT_EQ(pagination.GetPageCount(), c.anPages.back());
    }
}

TEST(PrintPagination, APageHoldsAtLeastOneLine) {
    const CPrintPagination pagination(EntriesOfLines({1, 1}), 0);
    EXPECT_EQ(pagination.GetLinesPerPage(), 1);
    EXPECT_EQ(pagination.GetPageCount(), 2);
}

TEST(PrintPagination, AnEmptyLogHasNoPages) {
    const CPrintPagination pagination({}, 60);
    EXPECT_EQ(pagination.GetPageCount(), 0);
    EXPECT_TRUE(pagination.EntriesOnPage(1).empty());
}

TEST(PrintPagination, PageHeaderNamesTheDocumentAndThePage) {
    EXPECT_EQ(PageHeaderText("Monitor", 1), "Monitor / Page 1");
    EXPECT_EQ(PageHeaderText("Monitor - /home/ann/kov.txt", 12),
              "Monitor - /home/ann/kov.txt / Page 12");
}

} // namespace
