// The drive table of the virtual PC as the DOS kernel's other services see it: what backs
// each letter, raw medium access in the drive's logical sectors, and the critical-error
// path a DOS call takes when the device fails.
#pragma once
#include <cstdint>

#include "platform/media/criterr.h"

enum { DRV_NONE, DRV_IMAGE, DRV_FOLDER };

int drv_kind(int d0);                      // d0: 0 = A:; DRV_NONE for a free letter
const char *drv_folder(int d0);            // host directory of a folder drive, else nullptr
uint32_t drv_sectors(int d0);              // logical sectors of an image drive
int drv_readonly(int d0);                  // 1 when writes fail as write-protected
int drv_removable(int d0);                 // 1 for a removable (floppy) drive
uint16_t drv_secsize(int d0);              // bytes per logical sector (512..4096)

// Raw medium access of an image drive (no INT 24h: callers inside a DOS call pass
// media_crit(rc) to crit_raise). MEDIA_OK or a media failure (criterr.h).
int drv_read(int d0, uint32_t lba, uint32_t count, void *buf);
int drv_write(int d0, uint32_t lba, uint32_t count, const void *buf);   // flushed
int drv_put(int d0, uint32_t lba, uint32_t count, const void *buf);     // not yet flushed
int drv_sync(int d0);              // to the medium, and read back (writeguard.h)
// A DOS call that writes holds its drive: the file system's flushes inside it only
// order the writes (each is on the device and read back before the next is issued),
// and the device's own flush comes once, when the call lets go. drv_release gives
// MEDIA_OK or the failure of that flush.
void drv_hold(int d0);
int drv_release(int d0);
// Counts the writes to a drive (sector writes of the editor and the file system's own):
// what a caller remembered of the drive holds while the count is unchanged.
uint64_t drv_changes(int d0);

// A device error inside a DOS call: calls the INT 24h handler (when one is set) with the
// code and records extended error 19 + code for 59h. The caller then fails the call.
void crit_raise(int d0, int code, int writing);
void dos_seterror(uint16_t code);          // what 59h reports (fail() sets it for every failed call)

// The first letter with nothing mounted from 'from' (0 = A:) on, or -1.
int drv_freeletter(int from);
