// Two typed hexadecimal digits as a byte: the change editor and the find text share it.
#pragma once
#include <cstdint>

// 16 * c1 + c2 as digits, either case; c2 CR reads the pair as "0" and c1. Callers pass
// only hexadecimal digits (and CR as c2).
uint8_t hexpair(int c1, int c2);
