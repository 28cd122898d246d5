// Which back-end opens which kind of container.
#include "platform/media/container.h"
#include "platform/media/nbd.h"

#include <cstdio>

bool container_writes(int opener) { return opener == OPEN_QEMU; }

// A back-end's library that is not on the machine: said before anything is tried.
static int missing(const char *what, const char *lib, const char *pkg, char *err, size_t errlen) {
    snprintf(err, errlen, "opening %s needs %s, which could not be loaded (Debian package %s)", what, lib, pkg);
    return 1;
}

int container_open(disk &dk, const char *path, int opener, const char *fmt, int writable, char *err, size_t errlen) {
    if (opener == OPEN_EWF && !ewflib_loaded()) return missing("an EWF image", "libewf", "libewf2", err, errlen);
    if (opener == OPEN_DSK && !dsklib_loaded()) return missing("a floppy archive", "libdsk", "libdsk4", err, errlen);
    switch (opener) {
    case OPEN_QEMU: return nbd_open(dk, path, fmt, writable, err, errlen);
    case OPEN_EWF: return ewf_open(dk, path, err, errlen);
    case OPEN_DSK: return arc_open(dk, path, fmt, err, errlen);
    }
    snprintf(err, errlen, "no way to open it");
    return 1;
}
