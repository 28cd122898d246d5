// The file index: the owner of every cluster of the logged drive, and the file table.
// Built by walking every directory from the root (through diskio, like the FAT); the
// walk overwrites the clustmap entry of every cluster it reaches with the number of the
// record that owns it. An entry e names an owner when 1 <= (uint16_t)e <= nfiles - 1.
#pragma once
#include <cstdint>

#include "index/direntry.h"         // entryname

struct filerec {
    char name[13];              // NAME.EXT; "\" for record 0, the root
    uint8_t isdir;
    int16_t parent;             // record of the directory holding it; 0 for the root's
};
static_assert(sizeof(filerec) == 16);

extern filerec *filetab;
extern int16_t *clustmap;       // one entry per cluster 0 .. maxclust
extern uint16_t nfiles;         // records in use, the root counted: 1 means none
extern uint16_t ndirs;
extern uint16_t filecap;
extern int indexbuilt;

int indexdrive();               // 1 when the index was built
int initfiles();                // the build without its progress line; 1 when built
// Walks k directory sectors from s for parent record p; nfiles, or 0 with the error
// pending. Also the inner step of every subdirectory.
int getdir(uint32_t s, int16_t p, uint16_t k);
void walkreset();               // fresh bounds for the walk; initfiles calls it
void droplost();                // after the walk: unreached clusters name no owner
int growfiles();                // room for more records; 0 with the error pending
uint16_t findpath(char *path);  // lowest cluster owned by the path, 0 when not found
const char *filepath(int16_t rec);   // "\DIR\NAME.EXT"; valid until the next call
void freeindex();               // releases both tables when built
void indexreset();

// The record that owns a cluster (as unsigned: records run up to 65535), or 0 for none:
// free, bad, a lost chain's end, a cluster outside 2..maxclust, or no index at all.
uint16_t clustowner(uint16_t clust);
// A map value names an owner record.
inline int isownerval(int16_t e) { return (uint16_t)e >= 1 && (uint16_t)e < nfiles; }
