// File tracking: no file is tracked yet.
#include "index/track.h"

int tracking = 0;

int trackkey(uint16_t *key)
{
    (void)key;
    return 0;
}

int trackfile(const char *path, int16_t owner)
{
    (void)path;
    (void)owner;
    return 0;
}

uint32_t trackoffset()
{
    return 0;
}

void trackcmd(int) {}
void mapfilecmd(int) {}
void mapfreecmd(int) {}

void trackreset()
{
    tracking = 0;
}
