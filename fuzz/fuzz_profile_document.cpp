// The INI reader and editor on any file text. The input is the name of a section, a key and a
// value to write (text or number), then the file's bytes. Besides the sanitizers' faults it stops
// on a broken promise of ProfileDocument: an untouched file is given back byte for byte, a written
// value reads back as written, and a write changes no other key of the section.
#include "settings/ascii_case.h"
#include "settings/profile_document.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::map<std::string, std::string> ValuesOf(const ProfileDocument& file,
                                            const std::string& section) {
    std::map<std::string, std::string> values;
    for (const std::string& key : file.Keys(section))
        values.emplace(key, file.GetString(section, key, ""));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(64);
    const bool asNumber = input.ConsumeBool();
    const int number = input.ConsumeIntegral<int>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    ProfileDocument file(text);
    Require(file.Text() == text);
    const std::map<std::string, std::string> before = ValuesOf(file, section);
    (void)file.GetInt(section, key, 5656);

    const bool written =
        asNumber ? file.SetInt(section, key, number) : file.SetString(section, key, value);
    if (!written) {
        Require(file.Text() == text);
        return 0;
    }
    Require(file.GetString(section, key, "") == (asNumber ? std::to_string(number) : value));
    if (asNumber)
        Require(file.GetInt(section, key, -1) == number);
    // The same document read afresh from its text holds the same values.
    const ProfileDocument reread(file.Text());
    std::map<std::string, std::string> after = ValuesOf(reread, section);
    Require(after == ValuesOf(file, section));
    // Keys compare without regard to case: every other key keeps its value.
    for (const auto& [name, old] : before) {
        if (!EqualsIgnoringCase(name, key))
            Require(after.at(name) == old);
    }
    return 0;
}
