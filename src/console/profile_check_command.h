// kovlogin --check-profile FILE: the findings of a profile, one a line, for an administrator.
#pragma once

#include <cstdio>
#include <string>

// Writes "FILE:LINE: error: ..." and "FILE:LINE: warning: ..." lines and a summary to `out`.
// 0 when the client reads the file as written (warnings at most), 1 on an error or when the file
// cannot be read.
int CheckProfileFile(const std::string& path, std::FILE* out);
