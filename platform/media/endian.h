// Little-endian fields of on-disk structures, read and written byte by byte.
#pragma once
#include <cstdint>

inline uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t *p) { return get16(p) | (uint32_t)get16(p + 2) << 16; }
inline void put16(uint8_t *p, uint32_t v) { p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); }
inline void put32(uint8_t *p, uint32_t v) { put16(p, v); put16(p + 2, v >> 16); }
