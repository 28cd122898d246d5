// Code page 437, the screen's character set, for text that arrives as Unicode (the
// characters of long names).
#pragma once
#include <cstdint>

// The byte whose glyph is code point cp, or -1 when code page 437 has none (controls
// that act on the screen count as none).
int cp437byte(unsigned cp);
