// The constant tables of the DES block function and key schedule.
#pragma once

#include <cstdint>

extern const uint32_t kDesSpBoxes[8][64];
extern const unsigned char kDesPc1[56];
extern const unsigned char kDesPc2[48];
extern const unsigned char kDesRotations[16];
