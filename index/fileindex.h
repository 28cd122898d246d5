// The file index: the owner of every cluster of the logged drive, and the file table.
// Built by walking every directory from the root (through diskio, like the FAT); the
// walk overwrites the clustmap entry of every cluster it reaches with the number of the
// record that owns it. An entry e names an owner when 1 <= mapword(e) <= nfiles - 1.
//
// The map has a 32-bit entry a cluster. On FAT12/16 it holds the 16-bit values sign-
// extended, so that every test of an entry reads as it did on 16-bit words (a record or a
// link of 8000h and above is negative; mapword gives its 16 bits); on FAT32 the values
// are 32-bit and never negative but for the marks. The tables are huge blocks: a FAT32
// drive's map (4 bytes a cluster, millions of clusters) is far beyond conventional memory.
#pragma once
#include <cstdint>

#include "diskio/diskinfo.h"
#include "index/direntry.h"         // entryname

struct filerec {
    char name[13];              // NAME.EXT; "\" for record 0, the root
    uint8_t isdir;
    int32_t parent;             // record of the directory holding it; 0 for the root's
};
static_assert(sizeof(filerec) == 20);

// Marks of the map besides links and records. MAP_ROOT is FAT32's: a cluster of the
// root directory's chain (record 0 cannot be written there, since 0 is free).
enum { MAP_END = -1, MAP_BAD = -2, MAP_ROOT = -3 };

extern filerec *filetab;
extern int32_t *clustmap;       // one entry per cluster 0 .. maxclust
extern uint32_t nfiles;         // records in use, the root counted: 1 means none
extern uint32_t ndirs;
extern uint32_t filecap;
extern int indexbuilt;

// An entry as the unsigned number it stands for: its 16 bits on FAT12/16.
inline uint32_t mapword(int32_t e) { return diskinfo.fatbits == 32 ? (uint32_t)e : (uint16_t)e; }
// The entry that stands for v (a link or a record): v's 16 bits sign-extended on FAT12/16.
inline int32_t mapval(uint32_t v) { return diskinfo.fatbits == 32 ? (int32_t)v : (int16_t)v; }

int indexdrive();               // 1 when the index was built
int initfiles();                // the build without its progress line; 1 when built
// Walks k directory sectors from s for parent record p; nfiles, or 0 with the error
// pending. Also the inner step of every subdirectory.
int getdir(uint32_t s, uint32_t p, uint16_t k);
// FAT32: walks the root directory's chain from its first cluster, marking it MAP_ROOT.
int getrootchain();
int walkreset();                // fresh bounds for the walk; 0 with the error pending
void droplost();                // after the walk: unreached clusters name no owner
void walkdone();                // releases what walkreset took
int growfiles();                // room for more records; 0 with the error pending
uint32_t findpath(char *path);  // lowest cluster owned by the path, 0 when not found
const char *filepath(uint32_t rec);  // "\DIR\NAME.EXT"; valid until the next call
void freeindex();               // releases both tables when built
void indexreset();

// The record that owns a cluster, or 0 for none: free, bad, a lost chain's end, the
// FAT32 root, a cluster outside 2..maxclust, or no index at all.
uint32_t clustowner(uint32_t clust);
// A map value names an owner record.
inline int isownerval(int32_t e) { return mapword(e) >= 1 && mapword(e) < nfiles; }
