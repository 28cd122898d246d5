// The FAT12/FAT16 driver behind DOS's image drives (and the builder of the demo disk).
// The program's own FAT access is not here: it stays in index/, reading through diskio.
//
// The driver's results are DOS error numbers, so that the DOS services pass them on;
// the builder of file systems in memory (fatbuild.h) gives the same.
#pragma once

#include "platform/doserr.h"
#include "platform/media/criterr.h"

enum {
    FE_OK = 0,
    FE_NOFILE = DOSERR_NOFILE,       // no such file
    FE_NOPATH = DOSERR_NOPATH,       // no such directory, or a name that is no 8.3 name
    FE_ACCESS = DOSERR_ACCESS,       // a directory or read-only entry, a full root directory
    FE_DATA = DOSERR_DATA,           // the file system is damaged (a loop, a chain off the disk)
    FE_DEVICE = DOSERR_DEVICE,       // + critical-error code: the device failed
    FE_FULL = DOSERR_DISKFULL,       // no room for the clusters asked for
    FE_EXISTS = DOSERR_EXISTS,       // the name is taken
};

// The DOS error of a failed medium access.
constexpr int fe_device(int mediarc) { return FE_DEVICE + media_crit(mediarc); }
// A boot record the driver cannot use: "unknown media", as DOS reports it.
constexpr int FE_BADBOOT = FE_DEVICE + CRIT_MEDIA;
