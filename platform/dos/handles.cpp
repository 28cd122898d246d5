// The DOS handle table: the standard handles (console or redirected host streams) and
// open files of every back-end; read, write, seek and close call the file's back-end.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/console_dev.h"
#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/files.h"

namespace vxf {

static struct {
    hentry h[NHANDLES];
    int ready = 0;
    int logstdout = 0;           // the screen log is on host fd 1
    int hoststreams = 0;         // a report: fd 1 and 2 are host streams, terminals too
} ht;

// Handle 1: the console unless the host stream is a file, pipe or socket.
static hentry stdhandle(int fd) {
    hentry h;
    h.mode = OPEN_RDWR;
    struct stat st;
    if (ht.hoststreams) {
        h = hostfile_stream(fd);
    } else if (fd == 1 && ht.logstdout) {
        h.kind = HK_CON;
    } else if (fstat(fd, &st) != 0) {
        h.kind = HK_NUL;
    } else if (S_ISCHR(st.st_mode)) {
        h.kind = HK_CON;
    } else {
        h = hostfile_stream(fd);
    }
    return h;
}

static void setup() {
    for (hentry &h : ht.h) {
        if (h.kind == HK_FILE) h.ops->close(h);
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
    if (ht.hoststreams) ht.h[2] = stdhandle(2);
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

hentry *handle_get(int handle) { return get(handle); }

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

void files_sethoststreams(int on) {
    ht.hoststreams = on;
    setup();
}

void files_setlogstdout(int on) {
    ht.logstdout = on;
    if (ht.ready) ht.h[1] = stdhandle(1);
}

int dos_close(int handle) {
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    // The handle is gone even when its file could not be brought onto the medium.
    int e = h->kind == HK_FILE ? h->ops->close(*h) : 0;
    *h = hentry{};
    return e ? fail(e) : 0;
}

int dos_read(int handle, void *buf, uint16_t count, uint16_t *done) {
    *done = 0;
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->mode == OPEN_WRITE) return fail(DOSERR_ACCESS);
    if (h->kind != HK_FILE) return 0;            // console input and NUL: end of file
    if (int e = h->ops->read(*h, static_cast<uint8_t *>(buf), count, done)) return fail(e);
    return 0;
}

int dos_write(int handle, const void *buf, uint16_t count, uint16_t *done) {
    *done = 0;
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->mode == OPEN_READ) return fail(DOSERR_ACCESS);
    if (h->kind == HK_CON) condev_write(static_cast<const uint8_t *>(buf), count);
    if (h->kind != HK_FILE) {
        *done = count;
        return 0;
    }
    // A write of nothing sets the file's length to the current position.
    int e = count ? h->ops->write(*h, static_cast<const uint8_t *>(buf), count, done)
                  : h->ops->truncate(*h);
    return e ? fail(e) : 0;
}

int dos_seek(int handle, int whence, int32_t offset, uint32_t *pos) {
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (whence < SEEK_FROMSTART || whence > SEEK_FROMEND) return fail(DOSERR_FUNCTION);
    if (h->kind != HK_FILE) {
        if (pos) *pos = 0;
        return 0;
    }
    if (int e = h->ops->seek(*h, whence, offset, pos)) return fail(e);
    return 0;
}

int dos_setftime(int handle, uint16_t date, uint16_t time) {
    hentry *h = get(handle);
    if (!h) return fail(DOSERR_HANDLE);
    if (h->kind != HK_FILE) return 0;            // a device keeps no time
    if (h->ops->settime)
        if (int e = h->ops->settime(*h)) return fail(e);
    h->timeset = 1;
    h->tdate = date;
    h->ttime = time;
    return 0;
}

// A host stream on a terminal is a character device to DOS as the console is.
int dos_isatty(int handle) {
    hentry *h = get(handle);
    if (h && h->kind == HK_FILE && h->ops == &host_drive) return isatty(h->fd);
    return h && h->kind == HK_CON;
}

void dos_putc(uint8_t ch) {
    uint16_t done;
    dos_write(1, &ch, 1, &done);
}
