/*
 * Hands command ids on to the text view and tells the command chain which of them the view answers
 * for; an id outside that set gets no state at all.
 */
#include "shell/view_command_target.h"

#include "log/monitor_log.h"
#include "shell/text_view.h"
#include "shell/view_commands.h"

namespace {

bool IsViewCommand(unsigned id) {
    switch (id) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_SAVE_ALT:
    case ID_FILE_PRINT_ALT:
        return true;
    default:
        // The scroll ids are tested as a range, so a new one has to lie between these two ends.
        return id >= ID_SCROLL_PAGE_UP && id <= ID_SCROLL_BOTTOM;
    }
}

} // namespace

bool ViewCommandTarget::OnCommand(unsigned id) {
    return m_view.OnCommand(id);
}

std::optional<CommandState> ViewCommandTarget::CommandUpdate(unsigned id) const {
    if (!IsViewCommand(id)) {
        return std::nullopt;
    }
    return CommandState{m_view.IsCommandEnabled(id), false};
}
