// FAT access: no FAT is read yet.
#include "index/fat.h"

int getfat12(uint16_t fatsecs, uint16_t maxclust)
{
    (void)fatsecs;
    (void)maxclust;
    return -1;
}

int getfat16(uint16_t fatsecs, uint16_t maxclust)
{
    (void)fatsecs;
    (void)maxclust;
    return -1;
}

uint16_t freeclusters()
{
    return 0;
}
