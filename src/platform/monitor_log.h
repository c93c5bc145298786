// The monitor log, the program's only log: everything the client receives, sends and decides.
#pragma once

#include "platform/text_style.h"

#include <string>

class IMonitorLog {
public:
    virtual ~IMonitorLog() = default;
    // Appends one entry. The text is stored unchanged: callers put their own "\n" and tabs.
    virtual void AddText(const std::string& text, TextStyle style) = 0;
};
