// File transfer: the file buffer or a run of sectors to a file, files into the buffer.
// A failed transfer closes what it opened, records the pending error ("fileio" and the
// operation's name) and returns -1; nothing is printed until the command loop shows it.
#pragma once
#include <cstdint>

struct rtfile;

// The transfer in progress (one at a time); idle between commands.
struct xferrec {
    rtfile *stream;             // putfile's output stream, or null
    int handle;                 // getfile's or putsects' DOS handle, or -1
    const char *name;           // "putfile", "getfile" or "putsects"
};
extern xferrec xfer;

// options 1 passes the bytes through the filters (strip, mask, convert), 0 copies them.
int putfile(const char *path, int options, int mask, int strip, int convert);  // 1, -1
// 1 done, -1 failed, -2 the file buffer became full.
int getfile(const char *path, int options, int mask, int strip, int convert);
// Appends bytes through the filters: 1 all taken, -1 the buffer became full.
int optfilter(int strip, int mask, int convert, const uint8_t *bytes, uint16_t count);
// count sectors from first into a new (or emptied) file: 1, -1. The position is the
// same afterwards; the sector buffer is not read back.
int putsects(const char *path, uint32_t first, int count);
// The shared failure: closes the open file, records the error for name; returns -1.
int fileio(const char *name);

// The transfer commands.
void putcmd(int key);           // p with the option filter, Ctrl-P without
void insertcmd(int key);        // i with the option filter, Tab without
void insertcurrent(int key);    // I: the file owning the current cluster
void putsectscmd(int key);      // P

void xferreset();               // idle record (start of a run, tests)
