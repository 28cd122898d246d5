// The change editor of the sector buffer and the file buffer.
#pragma once
#include <cstdint>

// 1 when ended with "." or Esc, 0 when nothing was edited.
int changeedit(uint8_t *buf, uint16_t len, int radix);
