// Which back-end opens which kind of container.
#include "platform/media/container.h"
#include "platform/media/nbd.h"

#include <cstdio>

bool container_writes(int opener) { return opener == OPEN_QEMU; }

int container_open(disk &dk, const char *path, int opener, const char *fmt, int writable, char *err, size_t errlen) {
    switch (opener) {
    case OPEN_QEMU: return nbd_open(dk, path, fmt, writable, err, errlen);
    case OPEN_EWF: return ewf_open(dk, path, err, errlen);
    case OPEN_DSK: return arc_open(dk, path, fmt, err, errlen);
    }
    snprintf(err, errlen, "no way to open it");
    return 1;
}
