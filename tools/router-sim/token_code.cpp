/*
 * Derives token codes from a seed and the time: Clock supplies the seconds, TokenStep divides them
 * into steps, and TokenCode hashes the step number into six digits.
 */
#include "token_code.h"

#include "sim_crypto.h"

#include <cstdio>
#include <ctime>

int64_t Clock::Now() const {
    return m_fixed ? *m_fixed : static_cast<int64_t>(std::time(nullptr));
}

int64_t TokenStep(int64_t unixSeconds) {
    return unixSeconds / TOKEN_STEP_SECONDS;
}

std::string TokenCode(const std::string& seed, int64_t step) {
    // The counter is big-endian: step 1 becomes seven zero bytes and 0x01.
    Bytes counter(8, '\0');
    for (int i = 7; i >= 0; --i) {
        counter[static_cast<size_t>(i)] = static_cast<char>(step & 0xFF);
        step >>= 8;
    }
    Bytes mac = HmacSha1(seed, counter);
    auto byteAt = [&mac](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(mac[i])); };
    // At most 15, so the four bytes read end by index 18 of the 20-byte MAC.
    size_t offset = byteAt(19) & 0x0F;
    uint32_t binary = (byteAt(offset) & 0x7F) << 24 | byteAt(offset + 1) << 16 |
                      byteAt(offset + 2) << 8 | byteAt(offset + 3);
    char code[8];
    std::snprintf(code, sizeof code, "%06u", binary % 1000000);
    return code;
}
