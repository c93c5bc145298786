// make_des_tables: writes des_tables.cpp to standard output, from the tables of FIPS 46-3 as the
// standard publishes them. The combined S-box and P tables are worked out here; the program's
// own tables are never typed in. After a change here, from the source folder:
//     build/src/crypto/make_des_tables > src/crypto/des_tables.cpp
// A test runs it and compares what it writes with the file, byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// "Primitive functions S1, ..., S8": row (b1 b6), column (b2 b3 b4 b5).
constexpr int kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// The permutation P: output bit i comes from input bit kP[i], bits numbered 1 (most significant)
// to 32.
constexpr int kP[32] = {
    16, 7,  20, 21, 29, 12, 28, 17, //
    1,  15, 23, 26, 5,  18, 31, 10, //
    2,  8,  24, 14, 32, 27, 3,  9,  //
    19, 13, 30, 6,  22, 11, 4,  25,
};

// Permuted choice 1, C then D.
constexpr int kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  //
    1,  58, 50, 42, 34, 26, 18, //
    10, 2,  59, 51, 43, 35, 27, //
    19, 11, 3,  60, 52, 44, 36, //
    63, 55, 47, 39, 31, 23, 15, //
    7,  62, 54, 46, 38, 30, 22, //
    14, 6,  61, 53, 45, 37, 29, //
    21, 13, 5,  28, 20, 12, 4,
};

// Permuted choice 2.
constexpr int kPc2[48] = {
    14, 17, 11, 24, 1,  5,  //
    3,  28, 15, 6,  21, 10, //
    23, 19, 12, 4,  26, 8,  //
    16, 7,  27, 20, 13, 2,  //
    41, 52, 31, 37, 47, 55, //
    30, 40, 51, 45, 33, 48, //
    44, 49, 39, 56, 34, 53, //
    46, 42, 50, 36, 29, 32,
};

// The key schedule's left shifts before rounds 1 to 16.
constexpr int kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

uint32_t RotateLeft(uint32_t x, int bits) {
    return (x << bits) | (x >> (32 - bits));
}

// S_box(v) put into its nibble of the 32-bit S output, then P, then rotated as des.cpp keeps
// the round halves.
uint32_t SpEntry(int box, int v) {
    const int row = ((v >> 4) & 2) | (v & 1);
    const int column = (v >> 1) & 0xf;
    const uint32_t sOutput = uint32_t(kSBoxes[box][row][column]) << (28 - 4 * box);
    uint32_t permuted = 0;
    for (int i = 0; i < 32; ++i) {
        if ((sOutput >> (32 - kP[i])) & 1) {
            permuted |= uint32_t(1) << (31 - i);
        }
    }
    return RotateLeft(permuted, 1);
}

std::string Hex(uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// The items of a list with a trailing comma, laid out as clang-format lays out such a list
// within .clang-format's 100 columns: the fewest lines, then the fewest columns that need no
// more lines, each column as wide as its widest item.
void PrintColumns(const std::vector<std::string>& items, int indent) {
    constexpr size_t kColumnLimit = 100;
    const size_t count = items.size();
    auto widths = [&](size_t columns) {
        std::vector<size_t> width(columns, 0);
        for (size_t i = 0; i < count; ++i) {
            width[i % columns] = std::max(width[i % columns], items[i].size() + 1);
        }
        return width;
    };
    auto lineLength = [&](size_t columns) {
        size_t length = static_cast<size_t>(indent) + columns - 1;
        for (size_t width : widths(columns)) {
            length += width;
        }
        return length;
    };
    size_t widest = 1;
    while (widest < count && lineLength(widest + 1) <= kColumnLimit) {
        ++widest;
    }
    const size_t lines = (count + widest - 1) / widest;
    const size_t columns = (count + lines - 1) / lines;
    const std::vector<size_t> width = widths(columns);
    for (size_t i = 0; i < count; ++i) {
        std::string item = items[i] + ",";
        const bool lineEnds = i % columns == columns - 1 || i == count - 1;
        if (i % columns == 0) {
            std::printf("%*s", indent, "");
        }
        if (!lineEnds) {
            item.resize(width[i % columns] + 1, ' ');
        }
        std::printf("%s%s", item.c_str(), lineEnds ? "\n" : "");
    }
}

template <size_t N> std::vector<std::string> Decimal(const int (&values)[N]) {
    std::vector<std::string> items;
    for (int value : values) {
        items.push_back(std::to_string(value));
    }
    return items;
}

} // namespace

int main() {
    std::printf(
        "#include \"crypto/des_tables.h\"\n"
        "\n"
        "// Written by make_des_tables.cpp: change that program and run it, not this file.\n"
        "\n"
        "// S-box i of FIPS 46 (table \"Primitive functions S1, ..., S8\") followed by the "
        "permutation P,\n"
        "// entry v giving P applied to S_i(v) in the S-box's output nibble, the whole word "
        "rotated left by\n"
        "// one bit because the round halves are kept rotated that way. The 6-bit index v is the "
        "S-box input\n"
        "// b1..b6, b1 most significant. Checked against the standard's known answers; nothing "
        "here is\n"
        "// computed when the program runs.\n"
        "const uint32_t kDesSpBoxes[8][64] = {\n");
    for (int box = 0; box < 8; ++box) {
        std::vector<std::string> entries;
        for (int v = 0; v < 64; ++v) {
            entries.push_back(Hex(SpEntry(box, v)));
        }
        std::printf("    // S%d\n    {\n", box + 1);
        PrintColumns(entries, 8);
        std::printf("    },\n");
    }
    std::printf("};\n"
                "\n"
                "// Permuted choice 1 of FIPS 46: for each of the 56 bits C1..C28, D1..D28, the "
                "key bit (1 = most\n"
                "// significant bit of key byte 0) it is taken from.\n"
                "const unsigned char kDesPc1[56] = {\n");
    PrintColumns(Decimal(kPc1), 4);
    std::printf("};\n"
                "\n"
                "// Permuted choice 2 of FIPS 46: for each of the 48 round key bits, the bit of "
                "C1..C28 D1..D28\n"
                "// (numbered 1 to 56) it is taken from.\n"
                "const unsigned char kDesPc2[48] = {\n");
    PrintColumns(Decimal(kPc2), 4);
    std::printf("};\n"
                "\n"
                "// The left shifts of C and D before each of the 16 rounds, from the key schedule "
                "of FIPS 46.\n"
                "const unsigned char kDesRotations[16] = {");
    for (int round = 0; round < 16; ++round) {
        std::printf("%s%d", round == 0 ? "" : ", ", kRotations[round]);
    }
    std::printf("};\n");
    return std::ferror(stdout) != 0 ? 1 : 0;
}
