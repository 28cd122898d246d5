// The drive back-end of the FAT driver's sector device: an image drive of the drive
// table, with the critical-error path of a DOS call when the device fails.
#pragma once
#include <cstdint>

#include "platform/fatfs/ffvol.h"

// The driver's state of an image drive (0 = A:), its device set to the drive as it is
// mounted now. Mounting and unmounting a letter start it anew (fatdrive_reset).
ffdrive &fatdrive_of(int d0);
void fatdrive_reset(int d0);
