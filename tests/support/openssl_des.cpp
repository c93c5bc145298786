// OpenSSL 3 keeps single DES only in its deprecated low-level interface (the EVP cipher would need
// the legacy provider); this file alone uses it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "support/openssl_des.h"

#include <openssl/des.h>

void OpenSslDesEcb(const unsigned char key[8], unsigned char* data, size_t length, bool encrypt) {
    DES_cblock keyBlock;
    for (int i = 0; i < 8; ++i) {
        keyBlock[i] = key[i];
    }
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    for (size_t offset = 0; offset + 8 <= length; offset += 8) {
        DES_cblock block;
        for (int i = 0; i < 8; ++i) {
            block[i] = data[offset + i];
        }
        DES_ecb_encrypt(&block, &block, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
        for (int i = 0; i < 8; ++i) {
            data[offset + i] = block[i];
        }
    }
}
