// The monitor log on a terminal: every entry goes to stdout as it is appended, in its colour,
// and into the log model, which the save command writes to a file.
#pragma once

#include "log/monitor_log.h"
#include "platform/monitor_log.h"

class Terminal;

class ConsoleLog : public IMonitorLog {
public:
    explicit ConsoleLog(Terminal& terminal) : m_terminal(terminal) {}

    void AddText(const std::string& text, TextStyle style) override;

    const MonitorLog& Model() const { return m_model; }

private:
    Terminal& m_terminal;
    MonitorLog m_model;
};
