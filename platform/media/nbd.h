// Disk-image containers (qcow2, VHD, VMDK, VDI) opened through a private qemu-nbd
// server: the disk inside is read and written as sectors, the container stays valid for
// its emulator. The server lives as long as the disk is open and no longer: a watchdog
// process stops it and removes its socket when the disk is closed or this program ends
// in any way (a signal, a crash, SIGKILL).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/media/disk.h"

// Opens the container path, of qemu's format fmt ("qcow2", "vpc", ...), as the disk dk
// (DISK_NBD, length its whole virtual size), read-write when writable. 0, or 1 with the
// reason in err.
int nbd_open(disk &dk, const char *path, const char *fmt, int writable, char *err, size_t errlen);
// The bytes as the container holds them now, past the read-ahead buffer.
int nbd_readdirect(disk &dk, uint64_t at, size_t n, void *buf);
// The container file's own descriptor (read-only), or -1.
int nbd_hostfd(const disk &dk);
