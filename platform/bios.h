// BIOS services of the virtual PC: the text screen (INT 10h) and the keyboard (INT 16h).
// One function per service; page 0 only. Plain values in and out.
#pragma once
#include <cstdint>

// ---- INT 10h video -------------------------------------------------------------------
void bios_setcursor(uint8_t row, uint8_t col);        // 02h: row, column
void bios_getcursor(uint8_t *row, uint8_t *col);      // 03h: cursor row and column
void bios_writechar(uint8_t ch, uint8_t attr);        // 09h: char+attr at cursor, count 1, cursor stays
void bios_writeglyph(uint8_t ch, uint16_t count);     // 0Ah: glyphs at cursor (controls too), cursor stays
void bios_teletype(uint8_t ch);                       // 0Eh: bell, BS, CR, LF act; wraps and scrolls
uint8_t bios_rows();                                  // rows of the screen (25..50)
// The character byte whose glyph in the screen's character set (code page 437) is the
// Unicode code point cp, or -1 when it has none.
int bios_glyphbyte(uint32_t cp);

// ---- INT 15h system services ---------------------------------------------------------
void bios_wait(uint32_t usec);                        // 86h: waits usec microseconds

// ---- INT 16h keyboard ----------------------------------------------------------------
uint16_t bios_getkey();                               // 00h: scan code * 256 + character

// Key codes the BIOS gives for a few keys (scan code * 256 + character).
enum : uint16_t {
    KEY_F1 = 0x3B00, KEY_F10 = 0x4400, KEY_SF1 = 0x5400, KEY_SF10 = 0x5D00,
    KEY_HOME = 0x4700, KEY_UP = 0x4800, KEY_PGUP = 0x4900, KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00, KEY_END = 0x4F00, KEY_DOWN = 0x5000, KEY_PGDN = 0x5100,
    KEY_CLEFT = 0x7300, KEY_CRIGHT = 0x7400, KEY_CEND = 0x7500, KEY_CHOME = 0x7700,
    KEY_STAB = 0x0F00, KEY_SLEFT = 0x4B34, KEY_SRIGHT = 0x4D36,
    KEY_ENTER = 0x1C0D, KEY_ESC = 0x011B, KEY_BS = 0x0E08, KEY_TAB = 0x0F09,
    KEY_SPACE = 0x3920, KEY_CTRLC = 0x2E03,
};
