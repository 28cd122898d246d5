// Find: a text with backslash escapes on the whole drive or in the file buffer, exactly
// or ignoring the case of a..z. The text of the last find is kept for Enter alone.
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

// Converts the escapes of a NUL-ended text in place (\0 \\ \a \b \f \n \r \t \v, \xHH);
// returns the length of the result, which is followed by a NUL and may hold NULs itself.
uint16_t unescape(char *text);

// The drive from the sector after the current one round to it. The offset of the match
// in the current sector (the sector where it begins), or -1: not found, stopped by a
// key, no work buffer. After "not found" the current sector is the one it started from.
int finddisk(const uint8_t *pat, uint16_t patlen, findfn cmp);
// Lists the offsets of the matches in a buffer (never overlapping). Matches - 1, or -2
// when a key stopped it.
int findbuffer(const uint8_t *buf, uint16_t len, const uint8_t *pat, uint16_t patlen, findfn cmp);

// where 0: the file buffer, else the drive; ask: read the text at a prompt. Drive: the
// offset of the match, -1 none or stopped, -2 nothing searched. File buffer: matches - 1
// (-1 none), -2 stopped or nothing searched.
int findstring(int where, int ask, int nocase);

// The /f option at start-up: from the root directory, with the index built before or
// after it as "files" and +f ask.
void findatstart();
// The find commands: on the drive (f; '\' ignores case) and in the file buffer (F;
// Ctrl-F ignores case).
void finddiskcmd(int key);
void findbufcmd(int key);

// findtext was set from elsewhere (the saved state): it becomes the text that Enter
// alone at a find prompt searches, converted as the start-up find converts it.
void findtaken();

// No text prepared (start of a run, tests).
void findreset();
