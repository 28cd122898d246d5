// The one way a sector write of any image drive reaches its medium: journaled first
// (when a journal is kept), then written, then read back from the medium and compared
// (unless the drive has noverify). Injected faults of the wfault= option happen here.
#pragma once
#include "platform/dos/drives_table.h"

// Writes count sectors from lba, flushed to the device (flush) or left for drv_sync.
// MEDIA_OK or a media failure: MEDIA_GENERAL when the journal cannot be written (nothing
// is written then), MEDIA_WRITEFAULT when the medium does not hold what was written.
int wguard_write(drvent &e, uint32_t lba, uint32_t count, const void *buf, bool flush);
