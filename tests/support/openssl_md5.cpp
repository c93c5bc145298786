// The low-level MD5 is OpenSSL's fastest way in and deprecated in OpenSSL 3; this file alone uses
// it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "support/openssl_md5.h"

#include <openssl/md5.h>

void OpenSslMd5(const unsigned char* data, size_t length, unsigned char digest[16]) {
    MD5(data, length, digest);
}
