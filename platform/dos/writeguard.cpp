// Journal, write, read back: every sector write of an image drive.
#include "platform/dos/writeguard.h"
#include "platform/media/journal.h"
#include "platform/media/readback.h"

#include <vector>

namespace {

int put(disk &dk, uint64_t off, size_t n, const void *buf, bool flush) {
    return flush ? disk_write(dk, off, n, buf) : disk_put(dk, off, n, buf);
}

}  // namespace

int wguard_write(drvent &e, uint32_t lba, uint32_t count, const void *buf, bool flush) {
    uint64_t off = (uint64_t)lba * e.secsize;
    size_t n = (size_t)count * e.secsize;
    // The demo disk lives in memory: nothing of it outlives the program to be undone.
    bool ondisk = e.dk.fd >= 0;
    if (ondisk && journal_active() && e.dk.writable) {
        std::vector<uint8_t> old(n);
        if (int rc = disk_read(e.dk, off, n, old.data())) return rc;
        if (int rc = journal_add(e.path.c_str(), e.dk.base + off, lba, e.secsize, count,
                                 old.data(), buf))
            return rc;
    }
    int rc;
    if (e.o.wfault == WFAULT_DROP && e.dk.writable) {
        rc = MEDIA_OK;                             // lost on the way, as a failing drive does
    } else if (e.o.wfault == WFAULT_SHIFT && e.dk.writable) {
        // One sector further on, or back at the drive's end.
        uint64_t to = lba + count < e.nsectors ? off + e.secsize : off >= e.secsize ? off - e.secsize : off;
        rc = put(e.dk, to, n, buf, flush);
    } else {
        rc = put(e.dk, off, n, buf, flush);
    }
    if (rc || e.o.noverify) return rc;
    return disk_verify(e.dk, off, n, buf);
}
