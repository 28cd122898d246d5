// The field editors of the directory-entry editor. Each starts with the cursor on the
// first column of its field on the entry line, overtypes the field in the entry itself
// and returns the BIOS key code that ended it, or 0 (stay in the field).
#pragma once
#include <cstdint>

#include "diskio/ondisk.h"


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
// FAT32's start cluster, both words (offsets 26 and 20), nine decimal digits overtyped.
uint16_t clustfield(const dirfield &f, uint8_t *entry, int state);
