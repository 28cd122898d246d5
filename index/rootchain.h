// FAT32's root directory: a cluster chain in the data area, as a subdirectory is. Where a
// cluster lies in it, read from the first FAT when asked (the chain is short, and is never
// stale after a FAT sector is edited).
#pragma once
#include <cstdint>

// On a logged FAT32 drive, 1 when cluster c is in the root's chain, with *at its place in
// the chain (from 0) and *count the chain's clusters; 0 otherwise (FAT12/16, a cluster of
// no root, a FAT sector that cannot be read). A chain that loops or runs off the data area
// ends there.
int rootplace(uint32_t c, uint32_t *at, uint32_t *count);
