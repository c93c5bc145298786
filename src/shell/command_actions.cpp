#include "shell/command_actions.h"

#include "platform/string_table.h"
#include "shell/command_ids.h"
#include "shell/menu_resource.h"
#include "shell/resources.h"

#include <QString>

namespace {

// A command's prompt is the status bar text, then "\n" and the tool tip when it has one.
struct Prompt {
    QString status;
    QString toolTip;
};

Prompt PromptOf(unsigned id) {
    QString prompt = QString::fromLatin1(LoadString(id));
    qsizetype newline = prompt.indexOf(QLatin1Char('\n'));
    if (newline < 0) {
        return {prompt, prompt};
    }
    return {prompt.left(newline), prompt.mid(newline + 1)};
}

} // namespace

CommandActions::CommandActions(QObject& owner, std::function<void(unsigned)> post)
    : m_owner(owner), m_post(std::move(post)) {}

QAction* CommandActions::Action(unsigned id) {
    auto found = m_actions.find(id);
    if (found != m_actions.end()) {
        return found->second;
    }
    Prompt prompt = PromptOf(id);
    const char* menuText = MenuText(id);
    auto* action = new QAction(menuText ? QString::fromLatin1(menuText) : prompt.toolTip, &m_owner);
    if (const QKeySequence keys = MenuKeys(id); menuText != nullptr && !keys.isEmpty()) {
        // The tool bar and assistive technology name the command without its keys; the menus
        // show them in their column after the tab.
        action->setIconText(action->iconText());
        action->setText(action->text() + QLatin1Char('\t') +
                        keys.toString(QKeySequence::NativeText));
    }
    action->setData(id);
    action->setStatusTip(prompt.status);
    action->setWhatsThis(prompt.status);
    action->setToolTip(prompt.toolTip);
    action->setIcon(LoadToolBarImage(id));
    // The menus show no pictures, as they never did.
    action->setIconVisibleInMenu(false);
    action->setCheckable(id == ID_SHOW_MONITOR);
    QObject::connect(action, &QAction::triggered, &m_owner, [this, id] { m_post(id); });
    m_actions.emplace(id, action);
    return action;
}

std::unique_ptr<QMenu> CommandActions::LoadSubMenu(unsigned menuId, size_t index) {
    std::span<const SubMenu> menu = FindMenu(menuId);
    if (index >= menu.size()) {
        return nullptr;
    }
    auto popup = std::make_unique<QMenu>(QString::fromLatin1(menu[index].title));
    for (const MenuItem& item : menu[index].items) {
        if (item.id == 0) {
            popup->addSeparator();
        } else {
            popup->addAction(Action(item.id));
        }
    }
    return popup;
}
