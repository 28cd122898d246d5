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
// Text that came from a disk (an OEM name, a label, a file's path), at most max bytes up
// to its NUL, through the console, except the control codes the console acts on (a bell,
// a line break): those are glyphs, or '.' in filter mode. Returns the characters written.
unsigned disktext(const char *text, unsigned max);
// One such byte.
void diskchar(uint8_t b);
