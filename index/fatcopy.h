// A FAT copy of the logged drive, read through diskio like every FAT access: the one
// reader and decoder of FAT entries. It reads the sectors that hold the wanted entries,
// as many at a time as the caller's buffer takes, and hands each entry's raw value on in
// cluster order. What an unreadable sector or a value means is the caller's policy: the
// index stops at the first fault, the survey records it and goes on.
#pragma once
#include <cstdint>

// Where the entry of cluster n lies in its copy, in bytes: 12-bit entries are packed two
// in three bytes ([AB] [CD] [EF]: entry 2k = DAB, 2k+1 = EFC), 16-bit ones are words,
// 32-bit ones (FAT32: 28 bits of cluster number, the top four reserved) double words.
inline uint32_t fatoffset(int bits, uint32_t n) { return bits == 12 ? 3 * n / 2 : bits == 32 ? 4 * n : 2 * n; }
// Bytes of a copy that hold the entries 0..last (a 12-bit entry is read as a whole word).
inline uint32_t fatneed(int bits, uint32_t last) { return fatoffset(bits, last) + (bits == 32 ? 4 : 2); }
// The first end-of-chain value; the one below it marks a bad cluster.
inline uint16_t fateoc(int bits) { return bits == 12 ? 0xFF8 : 0xFFF8; }

struct fatcopy {
    int bits;                   // 12, 16 or 32
    uint32_t sec;               // first sector of the copy
    uint32_t fatsecs;           // its sectors: no more are read, whatever the entries want
    uint32_t from, last;        // the entries wanted
    uint8_t *buf;               // room for bufsecs sectors
    uint32_t bufsecs;
    // A sector diskio could not read (code: its result): 0 stops the load, 1 goes on with
    // the sector's bytes taken as 0.
    int (*unreadable)(uint32_t sector, int code, void *ctx);
    // Entry n holds v (a 32-bit one as it lies, its top four bits too): 0 goes on,
    // anything else stops the load and is its result.
    int (*entry)(uint32_t n, uint32_t v, void *ctx);
    void *ctx;
};

// Sectors of copy f that hold entries up to last: they are the ones read.
uint32_t fatsectors(const fatcopy &f);
// 0 when every wanted entry inside the sectors read was handed on (those beyond them, on a
// FAT too short for the clusters, are not); -1 when an unreadable sector stopped it (the
// diskio error pending); else what the entry function stopped it with.
int fatload(const fatcopy &f);
