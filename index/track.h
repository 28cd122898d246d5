// File tracking: the movement keys follow one file's clusters, and the cluster maps.
#pragma once
#include <cstdint>

extern int tracking;            // 1 while a file is tracked
extern uint32_t *tracklist;     // its clusters in ascending order; unfilled slots 0
extern uint32_t trackslots;     // capacity of tracklist (16-bit on FAT12/16)
extern uint32_t trackcount;     // slots filled

// 0 when not tracking (key untouched), 1 to let the (maybe rewritten) key through,
// -1 to swallow it.
int trackkey(uint16_t *key);
// Ends tracking when on (0); else 1 when it started, 0 when the file's size cannot be
// had, -1 when the list cannot be allocated.
int trackfile(const char *path, int32_t owner);
uint32_t trackoffset();         // byte offset of the current sector in the tracked file
// Clusters 2..h whose map entry is v, ascending, at most k of them; the number stored.
uint32_t collectclusters(const int32_t *map, uint32_t *list, uint32_t h, uint32_t k,
                         int32_t v);
// Writes the runs of clusters 2..h whose entry is v ("5-7 9 10 "); 1 when any.
int mapclusters(const int32_t *map, uint32_t h, int32_t v, int radix);

void trackreset();
