// Files of a FAT volume: open, create (or truncate), read, write with cluster
// allocation, set the length, close; remove; make a directory.
//
// An open file remembers its place in the chain for as long as the medium is unchanged
// (secdev::changes), so reading or writing it in order walks the chain once. A write
// never touches a cluster it did not allocate: on a chain that loops, runs off the disk
// or on into a cluster past the file's end, it fails with FE_DATA and writes nothing
// more. Clusters a write takes are held for the file (ffdrive::reserved) and reach the
// FAT only at close, in this order, with a flush after each step: the data, the FAT
// copies, the directory entry, and last the clusters a truncation let go. A crash in
// between leaves at worst a lost chain, never an entry whose clusters hold something else.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/fatfs/fatdir.h"
#include "platform/fatfs/ffvol.h"

enum { FF_READ = 0, FF_WRITE = 1, FF_RDWR = 2 };

struct fffile {
    ffdrive *drv = nullptr;
    ffvol v;                       // the view, taken again when the medium changed
    ffslot slot;                   // where the entry lies
    uint8_t name[11] = {};         // its name, checked before the entry is rewritten
    uint8_t attr = 0;
    int mode = FF_READ;
    uint32_t size = 0, pos = 0;
    // The chain: the first 'keep' clusters of the one on the medium (from 'disk'), then
    // the clusters taken since ('added', reserved, not in the FAT yet).
    uint32_t disk = 0, keep = 0;
    uint32_t had = 0;              // clusters the file's size gave it on the medium
    std::vector<uint32_t> walked;  // the medium's chain as far as walked
    ffseen seen;                   // the clusters of walked
    std::vector<uint32_t> added;
    int cut = 0;                   // the medium's chain goes on past keep: freed at close
    int written = 0;               // data or length changed: close updates the entry
    int broken = 0;                // a write met damage: every later write fails so
    int lost = 0;                  // the layout changed under the file: every call fails
    // Clusters to take, in order, instead of the allocator's choice (the builder).
    const uint32_t *want = nullptr;
    uint32_t nwant = 0;
};

// Opens the file of that name in the directory whose first cluster is dir (0: root).
// FE_NOFILE, FE_ACCESS for a directory (or writing a read-only file), or an error.
int ff_open(ffdrive &d, uint32_t dir, const uint8_t name[11], int mode, fffile *f);
// Creates the file, or truncates it to 0 bytes when it exists (FE_ACCESS for a directory
// or a read-only file, or when the directory is full); opened for reading and writing.
// The entry is on the medium when this returns.
int ff_create(ffdrive &d, uint32_t dir, const uint8_t name[11], uint8_t attr, dostime t,
              fffile *f);

// Reads up to n bytes at pos (fewer at the end of the file); pos moves on.
int ff_read(fffile &f, void *buf, uint32_t n, uint32_t *done);
// Writes n bytes at pos; a gap between the end and pos reads as zeros. *done is less
// than n when the disk is full. n = 0 sets the length to pos (truncating or extending).
int ff_write(fffile &f, const void *buf, uint32_t n, uint32_t *done);
// Brings the medium up to date (size, time and archive bit when written) and lets the
// file's reservations go; FE_OK only when all of it is on the medium.
int ff_close(fffile &f, dostime t);

// Deletes a file: E5h in its entry, then its chain freed in every FAT copy.
int ff_remove(ffdrive &d, uint32_t dir, const uint8_t name[11]);
// Makes a directory with its "." and ".." entries; FE_ACCESS when the name is taken.
int ff_mkdir(ffdrive &d, uint32_t dir, const uint8_t name[11], dostime t);
