// The sector I/O dispatcher: every sector transfer of the program and the logging of
// drives go through diskio.
#pragma once
#include <cstdint>

// Requests (single bits; any other value is refused with "Unknown Command").
enum {
    LOG_DRIVE = 0x01,           // arg: drive, 1 = A:
    SET_SECTOR = 0x04,          // arg: absolute sector; reads it into buf
    MOVE_SECTOR = 0x08,         // arg: signed count of sectors; reads into buf
    READ_SECTOR = 0x10,         // arg: sector, negative for the current one
    WRITE_SECTOR = 0x20,        // arg: sector, negative for the current one
    SAVE_POSITION = 0x40,
    RESTORE_POSITION = 0x80,
};

// Results of a successful LOG_DRIVE: which parameters are in use.
enum { LOG_DPB = -1, LOG_BOOT = -2 };

// Transfers of one sector of secsize bytes. buf must be a block of the far heap
// (from alloc), since the large-partition form passes its segment and offset.
// Returns 0 (LOG_DRIVE: -1 or -2) on success, else a positive diskio error code
// with the error pending (see errors.h).
int diskio(int request, int32_t arg, void *buf);

// count sectors from sec into buf (count * secsize bytes of the far heap), as READ_SECTOR
// reads each (the position and the unedited copy untouched): 0, or the first failing
// sector's diskio error, pending. On a FAT32 drive a run is one extended transfer, so that
// its FAT of thousands of sectors is read in a few calls.
int readrun(uint32_t sec, uint16_t count, uint8_t *buf);

// Records a request that was refused before any transfer (a sector off the drive, an
// unknown request, a drive that cannot be logged) as diskerror does, but leaves ioerror
// as it was: " <BAD>" means a transfer of the sector on show failed. Returns what
// diskerror returns.
int diskrefuse(int code);

// Absolute disk access. intno 0x25 reads, 0x26 writes; drive 0 = A:. Returns -1 on
// success, else the critical-error code (0..255). absread is the classic form (16-bit
// sector number), absreadbig the large-partition form with its 10-byte packet.
int absread(int intno, int drive, uint32_t sec, void *buf);
int absreadbig(int intno, int drive, uint32_t sec, void *buf);
// The same through 21h 7305h, the only way DOS 7.1 reads and writes a FAT32 drive: the
// large form's packet; a write says it holds FAT sectors when sec lies in the logged
// drive's FATs. -1 on success, else the critical-error code (DE_GENERAL when DOS gives
// no device error).
int absreadext(int intno, int drive, uint32_t sec, void *buf);

// Logs a drive while the program runs: new layout, buffers of the new sector size,
// the index or volume label again, the first position. 1 when logged; 0 when logging
// failed (the previous drive stays logged and the error is pending).
int relog(int drive);
// curdir = "A:\\DIR" of the DOS default drive, as DOS gives it now.
void readcurdir();

// Prints the note on a fallback to the other parameter source after a logging.
void logreport(int result);
