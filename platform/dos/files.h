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
// Sectors the FAT driver has asked its drives for since the start (tests bound the work
// done on a damaged file system with it).
uint64_t fatreader_reads();
