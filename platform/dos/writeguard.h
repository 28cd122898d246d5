// The one way a sector write of any image drive reaches its medium: journaled first
// (when a journal is kept), then written, and at the flush read back from the medium and
// compared (unless the drive has noverify). Injected faults of the wfault= option happen
// here.
#pragma once
#include "platform/dos/drives_table.h"

// Writes count sectors from lba, flushed to the device (flush, which is wguard_sync) or
// left for the next wguard_sync. MEDIA_OK or a media failure: MEDIA_GENERAL when the
// journal cannot be written (nothing is written then), MEDIA_WRITEFAULT when the medium
// does not hold what was written (found at the flush, or earlier).
int wguard_write(drvent &e, uint32_t lba, uint32_t count, const void *buf, bool flush);
// Everything written so far reaches the medium and is read back: MEDIA_OK, or
// MEDIA_WRITEFAULT when the device failed to flush or a sector differs.
int wguard_sync(drvent &e);
// The same without the device's flush: what is pending is written out and read back.
int wguard_check(drvent &e);
