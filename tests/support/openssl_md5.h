// MD5 by OpenSSL, kept out of the files that include our md5.h: both name their context MD5_CTX.
#pragma once

#include <cstddef>

void OpenSslMd5(const unsigned char* data, size_t length, unsigned char digest[16]);
