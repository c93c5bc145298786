// Something that handles commands: the application object, the monitor view and the main window
// each take their own, and the main window hands every command along that chain.
#pragma once

#include <optional>

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // Runs the command; false when this target does not handle it.
    virtual bool OnCommand(unsigned id) = 0;
    // How menus and buttons show the command; nothing when this target does not handle it.
    virtual std::optional<CommandState> CommandUpdate(unsigned id) const = 0;
};
