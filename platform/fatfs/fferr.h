// The FAT12/FAT16 driver behind DOS's image drives (and the builder of the demo disk).
// The program's own FAT access is not here: it stays in index/, reading through diskio.
//
// The driver's results are DOS error numbers, so that the DOS services pass them on.
#pragma once

#include "platform/media/criterr.h"

enum {
    FE_OK = 0,
    FE_NOFILE = 2,         // no such file
    FE_NOPATH = 3,         // no such directory
    FE_ACCESS = 5,         // a directory or read-only entry, a full root directory
    FE_DATA = 13,          // the file system is damaged (a loop, a chain off the disk)
    FE_DEVICE = 19,        // + critical-error code: the device failed
    FE_EXISTS = 80,        // the name is taken
};

// The DOS error of a failed medium access.
constexpr int fe_device(int mediarc) { return FE_DEVICE + media_crit(mediarc); }
// A boot record the driver cannot use: "unknown media", as DOS reports it.
constexpr int FE_BADBOOT = FE_DEVICE + CRIT_MEDIA;
