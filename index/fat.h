// FAT access: the FAT decoded into the cluster map, free clusters.
#pragma once
#include <cstdint>

int getfat12(uint16_t fatsecs, uint16_t maxclust);   // chain count, -1 on failure
int getfat16(uint16_t fatsecs, uint16_t maxclust);
uint16_t freeclusters();
