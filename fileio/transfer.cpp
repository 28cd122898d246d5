// File transfer: nothing is transferred yet.
#include "fileio/transfer.h"

int putfile(const char *path, int options, int mask, int strip, int convert)
{
    (void)path; (void)options; (void)mask; (void)strip; (void)convert;
    return -1;
}

int getfile(const char *path, int options, int mask, int strip, int convert)
{
    (void)path; (void)options; (void)mask; (void)strip; (void)convert;
    return -1;
}

int putsects(const char *path, uint32_t first, int count)
{
    (void)path; (void)first; (void)count;
    return -1;
}

void putcmd(int) {}
void insertcmd(int) {}
void insertcurrent(int) {}
void putsectscmd(int) {}
