// One FAT entry codec for both widths, byte by byte. Entry c of a FAT16 is the word at
// byte 2c; of a FAT12, the 12 bits at byte c + c/2 (the low 12 of that word for an even
// c, the high 12 for an odd one), so it shares a byte with its neighbour and its two
// bytes may lie in different sectors: the codec works on the two bytes, not on a word
// in memory.
#pragma once
#include <cstdint>

inline uint32_t fatent_off(uint32_t c, int fat16) { return fat16 ? c * 2 : c + c / 2; }

inline uint32_t fatent_get(uint32_t c, int fat16, uint8_t b0, uint8_t b1) {
    uint32_t w = b0 | (uint32_t)b1 << 8;
    if (fat16) return w;
    return c & 1 ? w >> 4 : w & 0xFFF;
}

// Changes the bits of entry c in its two bytes, keeping the neighbour's half byte.
inline void fatent_put(uint32_t c, int fat16, uint32_t v, uint8_t *b0, uint8_t *b1) {
    if (fat16) {
        *b0 = (uint8_t)v;
        *b1 = (uint8_t)(v >> 8);
        return;
    }
    v &= 0xFFF;
    if (c & 1) {
        *b0 = (uint8_t)((*b0 & 0x0F) | (v << 4));
        *b1 = (uint8_t)(v >> 4);
    } else {
        *b0 = (uint8_t)v;
        *b1 = (uint8_t)((*b1 & 0xF0) | (v >> 8));
    }
}

// The marks: the end of a chain (any value from ...8 up) and a bad cluster.
inline uint32_t fatent_eoc(int fat16) { return fat16 ? 0xFFFF : 0xFFF; }
inline bool fatent_end(uint32_t v, int fat16) { return v >= (fat16 ? 0xFFF8u : 0xFF8u); }
