// The find commands: the prompt for the text (the last one is kept for Enter alone), the
// file-buffer search, the drive search of f and the start-up find.
#pragma once
#include "index/find.h"
#include <cstdint>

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
