// DOS error numbers (AX after a failed call, and 59h's extended error), named once for
// every layer that gives or reads them: the DOS services (dos.h includes this), the FAT
// driver's results (fatfs/fferr.h), and the run-time library's error numbers.
#pragma once

enum {
    DOSERR_FUNCTION = 1, DOSERR_NOFILE = 2, DOSERR_NOPATH = 3, DOSERR_NOHANDLES = 4,
    DOSERR_ACCESS = 5, DOSERR_HANDLE = 6, DOSERR_DATA = 13, DOSERR_DRIVE = 15, DOSERR_NOMORE = 18,
    // DOSERR_DEVICE + critical-error code: 19 write-protect, 21 drive not ready, 31 general failure
    DOSERR_DEVICE = 19, DOSERR_WRITEPROT = 19, DOSERR_NOTREADY = 21, DOSERR_GENERAL = 31,
    DOSERR_DISKFULL = 39, DOSERR_EXISTS = 80,
    DOSERR_BADLENGTH = 24,         // a structure too short for the call (7302h's buffer)
};
