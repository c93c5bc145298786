// Single DES in ECB mode by OpenSSL, to check ours against.
#pragma once

#include <cstddef>

// Transforms `length` bytes (a multiple of 8) in place.
void OpenSslDesEcb(const unsigned char key[8], unsigned char* data, size_t length, bool encrypt);
