// Conversions between sectors, clusters and track/head/sector of the logged drive.
#pragma once
#include <cstdint>

// Cluster numbers are 16-bit on FAT12/16 (a larger one is cut to its low word, as the
// arithmetic there always did) and 32-bit on FAT32.
uint32_t clustsector(uint32_t clust);     // first sector of a cluster (2 .. maxclust)
uint32_t sectclust(uint32_t sec);         // cluster holding sec; 0 at or below dirend
uint16_t clustoffset(uint32_t sec);       // place of sec in its cluster; 0 at or below dirend
// Logical sector of track t, sector r within the track (from 1) and head h, clamped
// to 0 .. nsectors - 1.
uint32_t chssector(uint16_t t, uint16_t r, uint16_t h);
// First sector of the next (dir > 0) or previous cluster from the current sector,
// wrapping at either end of the data area.
uint32_t nextclust(int dir);
// Sets track, head and tracksec for sector sec.
void physpos(uint32_t sec);
