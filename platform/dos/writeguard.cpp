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
    // Where the bytes land: one sector further on with wfault=shift, or back at the
    // drive's end. The journal records those sectors, so that the undo puts back what
    // was really written over.
    uint64_t to = off;
    if (e.o.wfault == WFAULT_SHIFT && e.dk.writable)
        to = lba + count < e.nsectors ? off + e.secsize : off >= e.secsize ? off - e.secsize : off;
    // The demo disk lives in memory: nothing of it outlives the program to be undone.
    bool ondisk = e.dk.fd >= 0;
    if (ondisk && journal_active() && e.dk.writable) {
        std::vector<uint8_t> old(n);
        if (int rc = disk_read(e.dk, to, n, old.data())) return rc;
        if (int rc = journal_add(e.path.c_str(), e.dk.base + to, (uint32_t)(to / e.secsize), e.secsize,
                                 count, old.data(), buf))
            return rc;
    }
    int rc;
    if (e.o.wfault == WFAULT_DROP && e.dk.writable) {
        rc = MEDIA_OK;                             // lost on the way, as a failing drive does
    } else {
        rc = put(e.dk, to, n, buf, flush);
    }
    if (rc || e.o.noverify) return rc;
    return disk_verify(e.dk, off, n, buf);
}
