// The map of the drive: every cluster in order, cells grouped when there are more
// clusters than a readable picture holds, each cell keyed by what owns its clusters.
// Owners are coloured by their place in the tree: the parts of the first level that
// divides the used clusters (mapgroups.cpp) each take a hue, their files shades of it.
// map.cpp builds the cells and the legend's figures; mapsvg.cpp draws them as an SVG
// picture, maptext.cpp as a grid of characters.
#pragma once
#include <cstdint>

// What a cluster is drawn as: an owner's record (1 ..), or one of these.
// K_DELETED: free, but a deleted file's data most likely lies there.
enum : uint32_t { K_FREE = 0xFFFFFFF0, K_BAD, K_LOST, K_CROSS, K_DELETED };
// Damage drawn as a mark on the cell (cross-links and lost chains have colours of their own).
enum { MARKS = 0x02 | 0x04 | 0x08 | 0x10 | 0x20 };   // CF_LOOP ... CF_DIFFERS

struct mapcell {
    uint32_t first, last;       // clusters
    uint32_t key;               // the majority's key (ties: the first cluster's)
    int pure;                   // every cluster has that key
    uint8_t marks;              // CF_ damage marks of its clusters
};

struct mapgrid {
    uint32_t group;             // clusters a cell
    uint32_t ncells, cols, rows;
};

uint32_t mapkey(uint32_t c);
void mapgridof(mapgrid &g, uint32_t cols, uint32_t maxcells);
void mapcellof(const mapgrid &g, uint32_t i, mapcell *cell);
// The key of an owner whose file lies in more than one run.
int fragmented(uint32_t key);

// The largest files by clusters owned, largest first: up to n records into top; the
// count found.
uint32_t largestfiles(uint32_t *top, uint32_t n);
// The files left out of such a list that have as many clusters as its last one (on a
// disk of small files most of them are as large as the largest).
uint32_t tiedfiles(const uint32_t *top, uint32_t n);
// The clusters of each class: owned (by a file or directory), free, bad and lost add up
// to every cluster; cross (drawn as such) are owned ones with more than one owner. The
// clusters marked, and the files: how many have a chain, how many lie in more than one run.
struct mapcounts {
    uint32_t total, owned, free, bad, lost, cross, marked;
    uint32_t deleted;           // free ones a deleted file's data most likely holds
    uint32_t lostchains;
    uint32_t files, fragmented;
};
void mapcount(mapcounts &m);
// The legend's summary, shared by both maps: the clusters of each class with their share,
// then the files in more than one run. Empty lines are not written.
enum { SUMMARYLINES = 2, SUMMARYLEN = 200 };
void mapsummary(const mapcounts &m, char lines[SUMMARYLINES][SUMMARYLEN]);
// "12.5%" of n out of total; "<0.1%" for a share too small to show.
void sharetext(char *buf, uint32_t size, uint32_t n, uint32_t total);

// What a damage mark means, for titles ("the FAT copies differ"); "" for none.
const char *markwhy(uint8_t marks);

// ---- the parts of the tree ---------------------------------------------------------------

// A part is a directory with everything under it, or the files directly in a directory
// that was divided (with the directory's own clusters): the root's files, say.
enum { MAXGROUPS = 26, NOGROUP = 0xFF, NSHADES = 3 };
struct mapgroup {
    uint32_t rec;               // the directory (0: the root)
    int own;                    // 1: only its own files, not its subdirectories
    uint32_t clusters;          // clusters owned in it
    uint32_t files;             // files in it that own a cluster
};
struct mapparts {
    mapgroup groups[MAXGROUPS]; // largest first
    uint32_t ngroups;
    uint32_t others;            // parts beyond the largest MAXGROUPS
    uint32_t otherclusters;     // their clusters
    uint8_t *group;             // per record: its part, or NOGROUP (one of the others)
    uint8_t *shade;             // per record: its shade among its part's files, 0 .. NSHADES - 1
};
extern mapparts mp;

// The parts of the surveyed drive, and each owner's shade: files next to each other on
// the disk take the next shade. 0 when out of memory.
int mapgroups();
void mapgroupsfree();
// The part of an owner's key (NOGROUP: one of the others, or no owner) and its shade.
int partof(uint32_t key);
int shadeof(uint32_t key);
// "\GAMES" for a part with everything under it, "\GAMES (its own files)" for the other
// ("\GAMES (the directory itself)" when no file of its own has a cluster).
void grouplabel(const mapgroup &g, char *buf, uint32_t size);

// The legend's line of a part ("\GAMES: 1200 clusters (45.0%)", its share of the owned
// clusters) and of a file ("\GAMES\DOOM.WAD: 500 clusters in 3 runs").
void groupline(const mapgroup &g, const mapcounts &m, char *buf, uint32_t size);
void fileline(uint32_t rec, char *buf, uint32_t size);
void tiedline(uint32_t more, uint32_t clusters, char *buf, uint32_t size);   // "... and 812 more files of 4 clusters"

int mapsvg(const char *path);       // RPT_ code
int maptext();
