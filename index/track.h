// File tracking: the movement keys follow one file's clusters.
#pragma once
#include <cstdint>

extern int tracking;            // 1 while a file is tracked

// 0 when not tracking (key untouched), 1 to let the (maybe rewritten) key through,
// -1 to swallow it.
int trackkey(uint16_t *key);
int trackfile(const char *path, int16_t owner);
uint32_t trackoffset();
// The commands Ctrl-T (track the file, or stop), 'm' (map the file), 'M' (map the free
// space).
void trackcmd(int key);
void mapfilecmd(int key);
void mapfreecmd(int key);
void trackreset();
