// The drive table of the virtual PC as the DOS kernel's other services see it: what backs
// each letter, raw medium access in the drive's logical sectors, and the critical-error
// path a DOS call takes when the device fails.
#pragma once
#include <cstdint>

enum { DRV_NONE, DRV_IMAGE, DRV_FOLDER };

// Critical-error codes (what INT 24h receives and INT 25h/26h return in AL). Plain ints,
// so that 19 + code (the extended error) mixes with the DOS error enum.
constexpr int CRIT_WRITEPROT = 0, CRIT_UNIT = 1, CRIT_NOTREADY = 2, CRIT_COMMAND = 3,
              CRIT_CRC = 4, CRIT_LENGTH = 5, CRIT_SEEK = 6, CRIT_MEDIA = 7, CRIT_NOTFOUND = 8,
              CRIT_PAPER = 9, CRIT_WRITEFAULT = 10, CRIT_READFAULT = 11, CRIT_GENERAL = 12;

int drv_kind(int d0);                      // d0: 0 = A:; DRV_NONE for a free letter
const char *drv_folder(int d0);            // host directory of a folder drive, else nullptr
uint32_t drv_sectors(int d0);              // logical sectors of an image drive
int drv_readonly(int d0);                  // 1 when writes fail as write-protected
int drv_removable(int d0);                 // 1 for a removable (floppy) drive
uint16_t drv_secsize(int d0);              // bytes per logical sector (512..4096)

// Raw medium access of an image drive (no INT 24h: callers inside a DOS call pass the
// code to crit_raise). 0, or 1 + the critical-error code.
int drv_read(int d0, uint32_t lba, uint32_t count, void *buf);
int drv_write(int d0, uint32_t lba, uint32_t count, const void *buf);

// A device error inside a DOS call: calls the INT 24h handler (when one is set) with the
// code and records extended error 19 + code for 59h. The caller then fails the call.
void crit_raise(int d0, int code, int writing);
void dos_seterror(uint16_t code);          // what 59h reports (every failed call sets it)

// The first letter with nothing mounted from 'from' (0 = A:) on, or -1.
int drv_freeletter(int from);
