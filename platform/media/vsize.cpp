// The size of the disk inside a container, read from the container's own header, for
// the choices made before anything is mounted (a floppy's size puts it on A:).
#include "platform/media/vsize.h"
#include "platform/media/identify.h"
#include "platform/media/container.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

uint64_t be64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | p[i];
    return v;
}
uint64_t le64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 8; i-- > 0;) v = v << 8 | p[i];
    return v;
}

}  // namespace

bool container_disksize(const char *path, int fd, uint64_t filesize, uint64_t *bytes) {
    diskid id;
    if (!id_container(fd, filesize, &id) || id.opener == OPEN_NONE) return false;
    uint8_t h[512];
    if (pread(fd, h, sizeof h, 0) != (ssize_t)sizeof h) return false;
    uint64_t v = 0;
    if (!strcmp(id.format, "qcow2") || !strcmp(id.format, "qcow")) v = be64(h + 24);
    else if (!strcmp(id.format, "vdi")) v = le64(h + 0x170);
    else if (!strcmp(id.format, "vmdk") && !memcmp(h, "KDMV", 4)) v = le64(h + 12) * 512;
    else if (!strcmp(id.format, "vpc")) {
        // The footer: a copy at the start of a dynamic image, at the end of a fixed one.
        if (memcmp(h, "conectix", 8) != 0 &&
            (filesize < 512 || pread(fd, h, sizeof h, (off_t)(filesize - 512)) != (ssize_t)sizeof h))
            return false;
        v = be64(h + 48);
    }
    if (!v) {
        // A header not read here (VHDX, EWF, a floppy archive): the back-end says.
        char err[256];
        disk d;
        if (container_open(d, path, id.opener, id.format, 0, err, sizeof err)) return false;
        v = d.length;
        disk_close(d);
    }
    if (!v) return false;
    *bytes = v;
    return true;
}
