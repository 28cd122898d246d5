// Reading writes back from the medium itself, past the host's page cache where the
// medium allows it (readback.cpp says how).
#pragma once
#include "platform/media/disk.h"

// The bytes [off, off+n) of the drive as the medium holds them. MEDIA_OK, or a failure.
int disk_readback(disk &dk, uint64_t off, size_t n, void *buf);
// MEDIA_OK when the medium holds want there; MEDIA_WRITEFAULT when it holds anything
// else or cannot be read back.
int disk_verify(disk &dk, uint64_t off, size_t n, const void *want);
