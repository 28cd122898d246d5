// The file index: the owner of every cluster of the logged drive, and the file table.
#pragma once
#include <cstdint>

struct filerec {
    char name[13];              // NAME.EXT; "\" for record 0, the root
    uint8_t isdir;
    int16_t parent;             // record of the directory holding it; 0 for the root's
};

extern filerec *filetab;
extern int16_t *clustmap;       // one entry per cluster 0 .. maxclust
extern uint16_t nfiles;         // records in use, the root counted: 1 means none
extern uint16_t ndirs;
extern uint16_t filecap;
extern int indexbuilt;

int indexdrive();               // 1 when the index was built
uint16_t findpath(char *path);  // first cluster owned by the path, 0 when not found
const char *filepath(int16_t rec);
void freeindex();               // releases both tables when built
void indexreset();
