// The simulated hardware token: a 6-digit code per 60-second step, made from the token's seed
// the way HOTP (RFC 4226) makes it from a counter, with the step number as the counter. A test
// can therefore check the codes against the published HOTP vectors, and a fixed clock makes
// every code of a run predictable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int64_t TOKEN_STEP_SECONDS = 60;

class Clock {
public:
    // Without a fixed time, the system's clock.
    explicit Clock(std::optional<int64_t> fixedSeconds = std::nullopt) : m_fixed(fixedSeconds) {}
    int64_t Now() const;

private:
    std::optional<int64_t> m_fixed;
};

int64_t TokenStep(int64_t unixSeconds);

std::string TokenCode(const std::string& seed, int64_t step);
