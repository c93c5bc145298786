// The terminal's line reader on any input, cut into pieces as the input says. The first byte of
// every piece tells its length (the rest of the input when it is larger); 0xFF makes the piece
// a run of 1500 of the byte after it, so that short inputs reach the lines beyond the limit.
// Besides the sanitizers' faults it stops when a line comes out longer than the limit or holding a
// line break, or when the lines taken are not the input's lines as they were (the refused ones left
// out).
#include "console/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LineReader reader;
    std::string fed;
    std::vector<std::string> taken;
    size_t refused = 0;
    std::string line;
    size_t at = 0;
    constexpr size_t RUN = 1500;
    while (at < size) {
        const uint8_t kind = data[at++];
        std::string piece;
        if (kind == 0xFF && at < size) {
            piece.assign(RUN, static_cast<char>(data[at++]));
        } else {
            const size_t count = std::min({size_t(kind) * 37 + 1, size - at, LineReader::PIECE});
            piece.assign(reinterpret_cast<const char*>(data + at), count);
            at += count;
        }
        std::memcpy(reader.Room(), piece.data(), piece.size());
        reader.Commit(piece.size());
        fed += piece;
        for (LineReader::Next next; (next = reader.Take(line)) != LineReader::Next::NONE;) {
            if (next == LineReader::Next::TOO_LONG) {
                ++refused;
                continue;
            }
            Require(line.size() <= LineReader::MAX_LINE);
            Require(line.find('\n') == std::string::npos);
            taken.push_back(line);
        }
        Require(!reader.HasNext());
    }

    // The input's own lines: those up to the limit come out, the longer ones are refused.
    std::vector<std::string> expected;
    size_t tooLong = 0;
    size_t start = 0;
    for (size_t end; (end = fed.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string own = fed.substr(start, end - start);
        if (!own.empty() && own.back() == '\r')
            own.pop_back();
        if (own.size() > LineReader::MAX_LINE)
            ++tooLong;
        else
            expected.push_back(own);
    }
    Require(taken == expected);
    Require(refused == tooLong);
    const std::string rest = reader.TakeRest();
    Require(rest.size() <= LineReader::MAX_LINE + 1);
    Require(fed.size() - start > LineReader::MAX_LINE + 1 || rest == fed.substr(start));
    return 0;
}
