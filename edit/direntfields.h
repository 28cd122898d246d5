// The field editors of the directory-entry editor. Each starts with the cursor on the
// first column of its field on the entry line, overtypes the field in the entry itself
// and returns the BIOS key code that ended it, or 0 (stay in the field).
#pragma once
#include <cstdint>

// Offsets in a 32-byte directory entry.
enum {
    DE_NAME = 0,        // 8 bytes, blank-padded
    DE_EXT = 8,         // 3 bytes
    DE_ATTR = 11,       // 1 byte: R 0x01, H 0x02, S 0x04, volume 0x08, D 0x10, A 0x20
    DE_TIME = 22,       // 16 bits: hours 15..11, minutes 10..5, seconds / 2 4..0
    DE_DATE = 24,       // 16 bits: year - 1980 15..9, month 8..5, day 4..0
    DIRENTLEN = 32,
};

struct dirfield;
typedef uint16_t (*fieldeditor)(const dirfield &f, uint8_t *entry, int state);

struct dirfield {
    uint8_t col;                // first screen column on the entry line
    fieldeditor run;
    uint8_t offset, len;        // bytes of the entry a text field overtypes
};

uint16_t direntkey();           // one key through INT 16h: scan code * 256 + character

// state is the entry's state from the entry line (DIRENT_USED ...).
uint16_t restfield(const dirfield &f, uint8_t *entry, int state);
uint16_t textfield(const dirfield &f, uint8_t *entry, int state);
uint16_t attrfield(const dirfield &f, uint8_t *entry, int state);
uint16_t timefield(const dirfield &f, uint8_t *entry, int state);
uint16_t datefield(const dirfield &f, uint8_t *entry, int state);
