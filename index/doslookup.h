// Lookups done through DOS: the volume label, a file's start cluster, the current directory.
#pragma once
#include <cstdint>

void getvolume(char *dest);                 // 13 bytes; unchanged when there is no label
uint32_t filecluster(const char *name);     // start cluster, 0 when not found (16-bit on FAT12/16)
uint32_t cwdsector();                       // first sector of the DOS current directory
int findentry(const char *name, uint8_t *entry);   // 1 when found (32 bytes copied)
