// A session file that includes only what lies below it: the check lets it pass.
#include "crypto/md5.h"
#include "platform/session_states.h"
#include "session/session_socket.h"
