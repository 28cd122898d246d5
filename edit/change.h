// The change editor of the sector buffer and the file buffer: one location a line, short
// commands that store, move, search, fill and replace in the buffer itself.
#pragma once
#include <cstdint>

// 1 when ended with "." or Esc, 0 when nothing was edited (len 0, start prompt cancelled).
int changeedit(uint8_t *buf, uint16_t len, int radix);

// The location prompt: a location of the buffer, or while a file is tracked an offset in
// the file. 1 stored (*loc may still be len or more), 0 nothing typed, -1 too large,
// -3 cancelled.
int askloc(uint16_t len, int radix, uint16_t *loc);

// The command 'C': the file buffer through the change editor (nothing when it is empty).
void changefilebuf(int key);
