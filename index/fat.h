// FAT access: the FAT decoded into the cluster map, free clusters. This is the program's
// own reading of the FAT, through diskio; the FAT driver of the virtual PC
// (platform/fatfs/) serves DOS's image drives and nothing above the platform.
#pragma once
#include <cstdint>

int getfat12(uint16_t fatsecs, uint16_t maxclust);   // chain count, -1 on failure
int getfat16(uint16_t fatsecs, uint16_t maxclust);
uint16_t freeclusters();
