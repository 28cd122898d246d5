// The DOS handle table: the standard handles (console or redirected host streams) and
// open files of folder drives, host paths and FAT images; read, write, seek, close.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console_dev.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/fatreader.h"
#include "platform/files.h"
#include "platform/files_internal.h"

namespace vxf {

static struct {
    hentry h[NHANDLES];
    int ready = 0;
    int logstdout = 0;           // the screen log is on host fd 1
} ht;

// Handle 1: the console unless the host stream is a file, pipe or socket.
static hentry stdhandle(int fd) {
    hentry h;
    h.mode = OPEN_RDWR;
    struct stat st;
    if (fd == 1 && ht.logstdout) {
        h.kind = HK_CON;
    } else if (fstat(fd, &st) != 0) {
        h.kind = HK_NUL;
    } else if (S_ISCHR(st.st_mode)) {
        h.kind = HK_CON;
    } else {
        h.kind = HK_FD;
        h.fd = fd;
    }
    return h;
}

static void setup() {
    for (hentry &h : ht.h) {
        if (h.kind == HK_FD && h.ownfd) close(h.fd);
        h = hentry{};
    }
    ht.h[0].kind = HK_CON;       // standard input: no console reads through handles
    ht.h[0].mode = OPEN_READ;
    ht.h[1] = stdhandle(1);
    // Handle 2 is the console as under DOS, where no shell can redirect it: the run-time
    // library's reports reach the screen and its log. The host's stderr carries only the
    // platform's own "vorbix: ..." messages.
    ht.h[2].kind = HK_CON;
    ht.h[2].mode = OPEN_RDWR;
    ht.h[3].kind = HK_NUL;       // AUX and PRN lead nowhere
    ht.h[4].kind = HK_NUL;
    ht.ready = 1;
}

void handles_reset() { setup(); }

static hentry *get(int handle) {
    if (!ht.ready) setup();
    if (handle < 0 || handle >= NHANDLES || ht.h[handle].kind == HK_FREE) return nullptr;
    return &ht.h[handle];
}

int handle_new(const hentry &h, int *handle) {
    if (!ht.ready) setup();
    for (int i = 0; i < NHANDLES; i++) {
        if (ht.h[i].kind == HK_FREE) {
            ht.h[i] = h;
            *handle = i;
            return 0;
        }
    }
    return DOSERR_NOHANDLES;
}

} // namespace vxf

using namespace vxf;

void files_setlogstdout(int on) {
    ht.logstdout = on;
    if (ht.ready) ht.h[1] = stdhandle(1);
}

int dos_close(int handle) {
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->kind == HK_FD && h->ownfd) close(h->fd);
    *h = hentry{};
    return 0;
}

int dos_read(int handle, void *buf, uint16_t count, uint16_t *done) {
    *done = 0;
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->mode == OPEN_WRITE) return fail(DOSERR_ACCESS);
    switch (h->kind) {
    case HK_FD: {
        ssize_t n;
        do n = read(h->fd, buf, count); while (n < 0 && errno == EINTR);
        if (n < 0) return fail(errno == EIO ? DOSERR_WRITEPROT + CRIT_READFAULT : hosterr(errno));
        *done = uint16_t(n);
        return 0;
    }
    case HK_FAT: {
        if (h->pos >= h->size || count == 0) return 0;
        uint32_t n = h->size - h->pos;
        if (n > count) n = count;
        fatvol v;
        if (int e = fat_volume(h->d0, &v)) return fail(e);
        if (int e = fat_readfile(v, h->start, h->size, h->pos, static_cast<uint8_t *>(buf), n))
            return fail(e);
        h->pos += n;
        *done = uint16_t(n);
        return 0;
    }
    default:
        return 0;                                // console input and NUL: end of file
    }
}

int dos_write(int handle, const void *buf, uint16_t count, uint16_t *done) {
    *done = 0;
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->mode == OPEN_READ) return fail(DOSERR_ACCESS);
    switch (h->kind) {
    case HK_CON:
        condev_write(static_cast<const uint8_t *>(buf), count);
        *done = count;
        return 0;
    case HK_NUL:
        *done = count;
        return 0;
    case HK_FAT:
        return fail(DOSERR_ACCESS);             // writing into images comes later
    default:
        break;
    }
    if (count == 0) {
        // A write of nothing sets the file's length to the current position.
        off_t pos = lseek(h->fd, 0, SEEK_CUR);
        if (pos >= 0 && ftruncate(h->fd, pos) != 0) return fail(hosterr(errno));
        return 0;
    }
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    uint16_t total = 0;
    while (total < count) {
        ssize_t n = write(h->fd, p + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;   // disk full
            if (total) break;
            return fail(errno == EIO ? DOSERR_WRITEPROT + CRIT_WRITEFAULT : hosterr(errno));
        }
        if (n == 0) break;
        total = uint16_t(total + n);
    }
    *done = total;
    return 0;
}

int dos_seek(int handle, int whence, int32_t offset, uint32_t *pos) {
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (whence < SEEK_FROMSTART || whence > SEEK_FROMEND) return fail(DOSERR_FUNCTION);
    if (h->kind == HK_FD) {
        static const int wh[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        off_t r = lseek(h->fd, offset, wh[whence]);
        if (r < 0) return fail(errno == ESPIPE ? DOSERR_ACCESS : DOSERR_FUNCTION);
        if (r > 0xFFFFFFFF) return fail(DOSERR_FUNCTION);
        if (pos) *pos = uint32_t(r);
        return 0;
    }
    if (h->kind == HK_FAT) {
        int64_t base = whence == SEEK_FROMSTART ? 0 : whence == SEEK_FROMCUR ? h->pos : h->size;
        int64_t r = base + offset;
        if (r < 0 || r > 0xFFFFFFFF) return fail(DOSERR_FUNCTION);
        h->pos = uint32_t(r);
        if (pos) *pos = h->pos;
        return 0;
    }
    if (pos) *pos = 0;
    return 0;
}

int dos_isatty(int handle) {
    hentry *h = get(handle);
    return h && h->kind == HK_CON;
}

void dos_putc(uint8_t ch) {
    uint16_t done;
    dos_write(1, &ch, 1, &done);
}
