// Find: the compare routines, the escapes of a find text and the search of the whole
// drive. The prompt, the file-buffer search and the commands are in main/findcmds.h.
#pragma once
#include <cstdint>

enum { FINDMAX = 63 };          // characters of a find text (findtext holds 64 bytes)

extern char findshown[FINDMAX + 1];     // the text as typed, shown when it is reused
extern uint16_t findlen;                // bytes of the converted text in findtext; 0 none

// Compare routines: the offset of the first match of pat lying wholly inside the block,
// or -1 (also for an empty pattern or one longer than the block).
typedef int (*findfn)(const uint8_t *block, const uint8_t *pat, uint16_t len, uint16_t patlen);
int memfind(const uint8_t *block, const uint8_t *pat, uint16_t len, uint16_t patlen);
// As memfind, a..z equal to A..Z; every other byte matches only itself.
int memfindi(const uint8_t *block, const uint8_t *pat, uint16_t len, uint16_t patlen);
// The bytes of the data being searched, as far as they are known: the compare routines
// anchor on the pattern's byte least seen. A search starts with findforget and counts
// samples of what it reads with findlearn; what they find does not depend on them.
void findforget();
void findlearn(const uint8_t *data, uint32_t n);

// Converts the escapes of a NUL-ended text in place (\0 \\ \a \b \f \n \r \t \v, \xHH);
// returns the length of the result, which is followed by a NUL and may hold NULs itself.
uint16_t unescape(char *text);

// The drive from the sector after the current one round to it. The offset of the match
// in the current sector (the sector where it begins), or -1: not found, stopped by a
// key, no work buffer. After "not found" the current sector is the one it started from.
int finddisk(const uint8_t *pat, uint16_t patlen, findfn cmp);
