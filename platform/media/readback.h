// Reading writes back from the medium itself, past the host's page cache where the
// medium allows it (readback.cpp says how).
#pragma once
#include "platform/media/disk.h"

// The bytes [off, off+n) of the drive as the medium holds them. MEDIA_OK, or a failure.
int disk_readback(disk &dk, uint64_t off, size_t n, void *buf);
// MEDIA_OK when the medium holds want there; MEDIA_WRITEFAULT when it holds anything
// else or cannot be read back.
int disk_verify(disk &dk, uint64_t off, size_t n, const void *want);
// As disk_verify for pieces of one range, read back with one read: each part is n bytes
// at offset at of [off, off+n) that must hold want.
struct verifypart {
    size_t at, n;
    const uint8_t *want;
};
int disk_verifyparts(disk &dk, uint64_t off, size_t n, const verifypart *parts, size_t nparts);
// Starts the host writing out [off, off+n) without waiting: a write that will be read
// back is on its way to the device while the program goes on.
void disk_writeahead(disk &dk, uint64_t off, size_t n);
