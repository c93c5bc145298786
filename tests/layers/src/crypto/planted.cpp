// A crypto file that reaches up into the session, for the layer check to refuse.
#include "crypto/md5.h"
#include "session/session_socket.h"
