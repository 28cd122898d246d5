// The file index: empty until the indexer is built.
#include "index/fileindex.h"

filerec *filetab = nullptr;
int16_t *clustmap = nullptr;
uint16_t nfiles = 1;
uint16_t ndirs = 1;
uint16_t filecap = 0;
int indexbuilt = 0;

static char pathbuf[144];

int indexdrive()
{
    return 0;
}

uint16_t findpath(char *path)
{
    (void)path;
    return 0;
}

const char *filepath(int16_t rec)
{
    (void)rec;
    pathbuf[0] = 0;
    return pathbuf;
}

void freeindex()
{
    indexbuilt = 0;
}

void indexreset()
{
    filetab = nullptr;
    clustmap = nullptr;
    nfiles = 1;
    ndirs = 1;
    filecap = 0;
    indexbuilt = 0;
}
