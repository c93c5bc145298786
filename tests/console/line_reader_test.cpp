/*
 * Tests how the reader puts lines together from input that arrives in arbitrary pieces. The helper
 * plays the terminal: it copies bytes into Room, reports them with Commit and then calls Take
 * until nothing is complete. What is left unfinished stays in the reader, so a test can go on with
 * the same one.
 */
#include "console/line_reader.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Feeds `input` in pieces of `piece` bytes, taking every line that is complete before the next
// piece, as the terminal does; a refused line shows as "<too long>".
std::vector<std::string> Lines(LineReader& reader, const std::string& input, size_t piece) {
    std::vector<std::string> lines;
    std::string line;
    auto takeAll = [&] {
        // One piece can complete several lines, so Take is repeated until it returns NONE.
        for (LineReader::Next next; (next = reader.Take(line)) != LineReader::Next::NONE;) {
            lines.push_back(next == LineReader::Next::LINE ? line : "<too long>");
        }
    };
    for (size_t at = 0; at < input.size(); at += piece) {
        const size_t count = std::min(piece, input.size() - at);
        // Relies on Room having space for a whole piece; the largest used here is 4096 bytes.
        std::memcpy(reader.Room(), input.data() + at, count);
        reader.Commit(count);
        takeAll();
    }
    return lines;
}

TEST(LineReader, LinesComeWholeHoweverTheInputIsCut) {
    const std::string input = "login\r\nalice\n\nsave /tmp/a b\nunfinished";
    // With pieces of 1 byte the "\r" and "\n" of the first line arrive separately, with 4096
    // everything comes at once.
    for (size_t piece : {1u, 3u, 7u, 4096u}) {
        LineReader reader;
        EXPECT_EQ(Lines(reader, input, piece),
                  (std::vector<std::string>{"login", "alice", "", "save /tmp/a b"}))
            << piece;
        EXPECT_EQ(reader.TakeRest(), "unfinished");
        // The first call has taken the rest out of the reader.
        EXPECT_EQ(reader.TakeRest(), "");
    }
}

TEST(LineReader, LineBeyondTheLimitIsRefusedOnceAndTheNextLinesStillCome) {
    const std::string limit(LineReader::MAX_LINE, 'x');
    const std::string over = limit + "y";
    // Spans more than five times the limit, yet must be reported as one refused line and not once
    // for each full buffer.
    const std::string endless(5 * LineReader::MAX_LINE + 17, 'z');
    for (size_t piece : {1000u, 4096u}) {
        LineReader reader;
        // The first line has exactly the longest length allowed and still passes with "\r\n"
        // behind it, so the "\r" does not count.
        EXPECT_EQ(Lines(reader, limit + "\r\n" + over + "\nnext\n" + endless + "\r\nlast\n", piece),
                  (std::vector<std::string>{limit, "<too long>", "next", "<too long>", "last"}))
            << piece;
    }
}

TEST(LineReader, DiscardForgetsTheUnfinishedLineAndWhatWaits) {
    LineReader reader;
    Lines(reader, "typed ahead\nhalf a passc", 4096);
    reader.Discard();
    EXPECT_FALSE(reader.HasNext());
    // "ode" comes as a line of its own because the beginning it belonged to was discarded.
    EXPECT_EQ(Lines(reader, "ode\nfresh\n", 4096), (std::vector<std::string>{"ode", "fresh"}));
}

} // namespace
