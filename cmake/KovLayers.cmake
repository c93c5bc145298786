# The layers of src/, each a folder, and the layers whose headers its files may include
# (`#include "layer/..."`); a layer always includes its own. This table is the one statement of
# the directions: the build checks every include in src/ against it (ctest LayerIncludes), and
# a folder that is not listed here fails that check until it is given its place.
#
#   layer      may include
set(KOV_LAYER_crypto)
set(KOV_LAYER_platform)
set(KOV_LAYER_settings  platform)
set(KOV_LAYER_log       platform settings)
set(KOV_LAYER_session   platform settings crypto)
set(KOV_LAYER_dialogs   platform settings crypto session)
set(KOV_LAYER_bus       platform settings crypto session)
set(KOV_LAYER_console   platform settings crypto session dialogs log bus)
set(KOV_LAYER_shell     platform settings crypto session dialogs log bus)
#
# platform holds the interfaces the session calls and the text layer (string table, visible
# text), which every layer uses. The dialog models take the record's limits and the version
# warning from the session's codec; the session knows no dialog: it asks through the plain
# requests of platform/session_dialogs.h, and the front ends run the models. Only the shell and the widget half of dialogs (kov_qt_library) link Qt; the
# build stops at configure time when a target of kov_library reaches Qt.
set(KOV_LAYERS crypto platform settings log session dialogs bus console shell)
