// Journal, write, read back: every sector write of an image drive. The writes between
// two flushes are kept (their bytes as written) and read back together when the flush
// comes: each contiguous run of sectors with one direct read, compared sector by sector.
#include "platform/dos/writeguard.h"
#include "platform/media/journal.h"
#include "platform/media/readback.h"

#include <cstring>
#include <vector>

namespace {

// Bytes held for the read-back before it is done early: a long file write between two
// flushes is checked in pieces of this size instead of being held whole.
constexpr size_t HOLD = 8u << 20;

void keep(drvent &e, uint32_t lba, uint32_t count, const uint8_t *p) {
    unverified &u = e.pending;
    for (uint32_t i = 0; i < count; i++, p += e.secsize) {
        auto [it, fresh] = u.at.try_emplace(lba + i, u.data.size());
        if (fresh) u.data.insert(u.data.end(), p, p + e.secsize);
        else std::memcpy(u.data.data() + it->second, p, e.secsize);
    }
}

// Reads back every run of the sectors held and forgets them. MEDIA_WRITEFAULT when one
// sector differs or cannot be read.
int check(drvent &e) {
    unverified &u = e.pending;
    int rc = MEDIA_OK;
    std::vector<uint8_t> got;
    for (auto it = u.at.begin(); it != u.at.end() && rc == MEDIA_OK;) {
        auto end = std::next(it);
        uint32_t first = it->first, n = 1;
        while (end != u.at.end() && end->first == first + n) ++end, ++n;
        got.resize((size_t)n * e.secsize);
        if (disk_readback(e.dk, (uint64_t)first * e.secsize, got.size(), got.data()) != MEDIA_OK)
            rc = MEDIA_WRITEFAULT;
        for (size_t k = 0; rc == MEDIA_OK && it != end; ++it, k++)
            if (std::memcmp(got.data() + k * e.secsize, u.data.data() + it->second, e.secsize))
                rc = MEDIA_WRITEFAULT;
        it = end;
    }
    u = unverified{};
    return rc;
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
        rc = disk_put(e.dk, to, n, buf);
    }
    if (rc) return rc;
    if (!e.o.noverify) keep(e, lba, count, static_cast<const uint8_t *>(buf));
    if (flush) return wguard_sync(e);
    // The direct reads write out what is pending in their range before they read.
    return e.pending.data.size() >= HOLD ? check(e) : MEDIA_OK;
}

int wguard_sync(drvent &e) {
    int rc = disk_sync(e.dk);
    int v = e.pending.at.empty() ? MEDIA_OK : check(e);
    return rc ? rc : v;
}
