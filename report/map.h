// The map of the drive: every cluster in order, cells grouped when there are more
// clusters than a readable picture holds, each cell keyed by what owns its clusters.
// map.cpp builds the cells and the legend; mapsvg.cpp draws them as an SVG picture,
// maptext.cpp as a grid of characters.
#pragma once
#include <cstdint>

// What a cluster is drawn as: an owner's record (1 ..), or one of these.
enum : uint32_t { K_FREE = 0xFFFFFFF0, K_BAD, K_LOST, K_CROSS };
// Damage drawn as a mark on the cell (cross-links and lost chains have colours of their own).
enum { MARKS = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 };   // CF_LOOP ... CF_DIFFERS

struct mapcell {
    uint16_t first, last;       // clusters
    uint32_t key;               // the majority's key (ties: the first cluster's)
    int pure;                   // every cluster has that key
    uint8_t marks;              // CF_ damage marks of its clusters
};

struct mapgrid {
    uint32_t group;             // clusters a cell
    uint32_t ncells, cols, rows;
};

uint32_t mapkey(uint16_t c);
void mapgridof(mapgrid &g, uint32_t cols, uint32_t maxcells);
void mapcellof(const mapgrid &g, uint32_t i, mapcell *cell);

// The largest owners by clusters owned, largest first: up to n records into top;
// the count found.
uint32_t largest(uint32_t *top, uint32_t n);
// Clusters drawn with each class key, and clusters marked.
struct mapcounts { uint32_t free, bad, lost, cross, marked, owned; };
void mapcount(mapcounts &m);

// What a damage mark means, for titles ("the FAT copies differ"); "" for none.
const char *markwhy(uint8_t marks);

int mapsvg(const char *path);       // RPT_ code
int maptext();
