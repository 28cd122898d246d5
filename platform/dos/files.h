// Host-side controls of the DOS file services (the handle table, current directories,
// searches, environment). The program above the platform never includes this header.
#pragma once
#include <cstdint>

// Closes every handle, clears the current directories and searches and reads the host
// environment again: a clean DOS for the next test. dos_reset calls it.
void files_reset();
// The screen log goes to standard output (--screen-log -): handle 1 is then the console
// whatever host fd 1 is.
void files_setlogstdout(int on);
// A report runs: handles 1 and 2 are host fd 1 and 2 even on a terminal (the screen is
// not shown), so that its lines and its messages reach the user as any tool's do.
void files_sethoststreams(int on);
// Sectors the FAT driver has asked its drives for since the start (tests bound the work
// done on a damaged file system with it).
uint64_t fatreader_reads();
