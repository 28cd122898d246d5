// Code page 437 as Unicode: how the screen's character bytes look.
#pragma once
#include <cstdint>

extern const uint16_t cp437_uni[256];      // code point of each byte's glyph (0x00: blank)
int cp437_utf8(uint8_t ch, char *out);     // UTF-8 of the glyph into out (1..3 bytes); length
int cp437_fromuni(uint32_t cp);            // byte whose glyph is cp, or -1
