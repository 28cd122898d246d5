// Disk-image containers opened as the disk inside them, each kind through its own back-end:
// qemu's formats through a qemu-nbd server (nbd.h, read-write), EWF (E01) images through
// libewf and floppy archives (ImageDisk, Teledisk, CopyQM) through libdsk, both read-only.
#pragma once
#include <cstddef>

#include "platform/media/disk.h"

// How a recognised container is opened (identify.h's diskid::opener).
enum { OPEN_NONE, OPEN_QEMU, OPEN_EWF, OPEN_DSK };

// Whether the back-end of opener writes to its containers (the others are read-only).
bool container_writes(int opener);

// Opens the container path, of the opener's format fmt ("qcow2", "ewf", "imd"), as the
// disk dk: length the disk's whole size, read-write only when writable and the back-end
// writes. 0, or 1 with the reason in err.
int container_open(disk &dk, const char *path, int opener, const char *fmt, int writable, char *err, size_t errlen);

// The two read-only back-ends (ewf.cpp, floppyarc.cpp), as container_open calls them.
int ewf_open(disk &dk, const char *path, char *err, size_t errlen);
int arc_open(disk &dk, const char *path, const char *fmt, char *err, size_t errlen);
int ewf_hostfd(const disk &dk);    // the first segment file, read-only, or -1
int arc_hostfd(const disk &dk);    // the archive file, read-only, or -1

// Whether libewf and libdsk could be loaded (ewflib.cpp, dsklib.cpp: on first use).
bool ewflib_loaded();
bool dsklib_loaded();
