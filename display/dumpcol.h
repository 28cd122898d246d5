// Inside the display: the character column and the glyph writes.
#pragma once
#include <cstdint>

// Hook output before the glyphs that follow it.
void glyphsync();
// One bare glyph at the cursor; the cursor then moves right (newline when nl is set or
// at the last column).
void glyphput(uint8_t ch, int nl);
// The character column of n bytes: filter mode through cputc, else glyphs. full24: the
// 24th byte ends the line (the full dump).
void glyphcolumn(const uint8_t *bytes, unsigned n, int full24);
