// The monitor view in the window's chain of command handlers.
#pragma once

#include "shell/command_target.h"

class CTextView;

class ViewCommandTarget : public ICommandTarget {
public:
    explicit ViewCommandTarget(CTextView& view) : m_view(view) {}

    bool OnCommand(unsigned id) override;
    std::optional<CommandState> CommandUpdate(unsigned id) const override;

private:
    CTextView& m_view;
};
