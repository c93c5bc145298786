// One action per command for the menu bar, the tray popup and the tool bar, so that a command
// is described, enabled and checked in one place whichever way the user reaches it.
#pragma once

#include <QAction>
#include <QMenu>

#include <functional>
#include <map>
#include <memory>

class CommandActions {
public:
    // `post` runs a command later from the event loop, as a posted command message would: a
    // command that opens a dialog must not run inside the menu that chose it.
    CommandActions(QObject& owner, std::function<void(unsigned)> post);

    // The command's action, made on first use: the menu text (or, for a command in no menu,
    // its tool tip), the prompt of the string table for the status bar and "What's This?", the
    // tool tip, and the tool bar image.
    QAction* Action(unsigned id);
    // Sub-menu `index` of menu resource `menuId`, made anew over the same actions; null when
    // there is no such menu.
    std::unique_ptr<QMenu> LoadSubMenu(unsigned menuId, size_t index);

    const std::map<unsigned, QAction*>& All() const { return m_actions; }

private:
    QObject& m_owner;
    std::function<void(unsigned)> m_post;
    std::map<unsigned, QAction*> m_actions;
};
