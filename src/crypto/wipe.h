// Forgetting secrets: the passcode, PINs, token codes and session keys are overwritten where
// they were held as soon as the protocol no longer needs them, so that neither a look at the
// memory nor a core dump finds them later. The wipes are ones the compiler may not leave out as
// stores nobody reads.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

void WipeBytes(void* data, size_t size);

template <typename T, size_t N> void WipeBytes(T (&array)[N]) {
    WipeBytes(array, sizeof array);
}

// Overwrites the string's whole buffer, its spare capacity and the small-string buffer inside
// the object included, and leaves it empty.
void WipeString(std::string& text);

// Wipes a string when the scope it guards ends, however it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : m_text(text) {}
    ~WipeOnExit() { WipeString(m_text); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& m_text;
};

// Wipes an object of plain bytes (a message record) when the scope it guards ends.
template <typename T> class WipeBytesOnExit {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit WipeBytesOnExit(T& object) : m_object(object) {}
    ~WipeBytesOnExit() { WipeBytes(&m_object, sizeof m_object); }
    WipeBytesOnExit(const WipeBytesOnExit&) = delete;
    WipeBytesOnExit& operator=(const WipeBytesOnExit&) = delete;

private:
    T& m_object;
};
