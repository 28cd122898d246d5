// One FAT entry codec for every width, byte by byte. Entry c of a FAT16 is the word at
// byte 2c; of a FAT12, the 12 bits at byte c + c/2 (the low 12 of that word for an even
// c, the high 12 for an odd one), so it shares a byte with its neighbour and its two
// bytes may lie in different sectors: the codec works on the two bytes, not on a word
// in memory. Entry c of a FAT32 is the double word at byte 4c, never split by a sector;
// only its low 28 bits are the entry, the top four are kept as they are on a write.
#pragma once
#include <cstdint>

#include "platform/media/endian.h"

inline uint32_t fatent_off(uint32_t c, int bits) {
    return bits == 32 ? c * 4 : bits == 16 ? c * 2 : c + c / 2;
}

inline uint32_t fatent_get(uint32_t c, int bits, uint8_t b0, uint8_t b1) {
    uint32_t w = b0 | (uint32_t)b1 << 8;
    if (bits == 16) return w;
    return c & 1 ? w >> 4 : w & 0xFFF;
}

// Changes the bits of entry c in its two bytes, keeping the neighbour's half byte.
inline void fatent_put(uint32_t c, int bits, uint32_t v, uint8_t *b0, uint8_t *b1) {
    if (bits == 16) {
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

// FAT32: the entry at p, and a new entry there with the top four bits kept.
constexpr uint32_t FAT32_MASK = 0x0FFFFFFF;
inline uint32_t fatent_get32(const uint8_t *p) { return get32(p) & FAT32_MASK; }
inline void fatent_put32(uint8_t *p, uint32_t v) {
    put32(p, (get32(p) & ~FAT32_MASK) | (v & FAT32_MASK));
}

// The marks: the end of a chain (any value from ...8 up) and a bad cluster.
inline uint32_t fatent_eoc(int bits) { return bits == 32 ? 0x0FFFFFFF : bits == 16 ? 0xFFFF : 0xFFF; }
inline bool fatent_end(uint32_t v, int bits) {
    return v >= (bits == 32 ? 0x0FFFFFF8u : bits == 16 ? 0xFFF8u : 0xFF8u);
}
