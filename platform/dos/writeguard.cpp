// Journal, write, read back: every sector write of an image drive. The writes between
// two flushes are kept (their bytes as written) and read back together when the flush
// comes: each contiguous run of sectors with one direct read, compared sector by sector.
#include "platform/dos/writeguard.h"
#include "platform/media/journal.h"
#include "platform/media/readback.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bytes held for the read-back before it is done early: a long file write between two
// flushes is checked in pieces of this size instead of being held whole.
constexpr size_t HOLD = 1u << 20;
// A write this long is sent on to the device at once, so that its read-back finds it
// written; shorter ones (a FAT or directory sector) go out together at the check.
constexpr size_t WRITEAHEAD = 32u << 10;

// Sectors after the last run held and next to it in data extend it; others begin a run.
void append(unverified &u, uint32_t lba, uint32_t count, const uint8_t *p, size_t ss) {
    if (!u.runs.empty()) {
        unverified::run &r = u.runs.back();
        if (r.lba + r.count == lba && r.at + r.count * ss == u.data.size()) {
            r.count += count;
            u.data.insert(u.data.end(), p, p + count * ss);
            return;
        }
    }
    u.runs.push_back({lba, count, u.data.size()});
    u.data.insert(u.data.end(), p, p + count * ss);
}

// The bytes of a write, as the medium must hold them at the flush: a sector written
// again since the last flush is held as last written.
void keep(drvent &e, uint32_t lba, uint32_t count, const uint8_t *p) {
    unverified &u = e.pending;
    const size_t ss = e.secsize;
    // Room once for all a flush may hold: a long write is not copied as it grows.
    if (u.data.capacity() < HOLD && u.data.size() + count * ss > (64u << 10)) u.data.reserve(HOLD + (64u << 10));
    auto holding = [&](uint32_t s) -> unverified::run * {
        for (unverified::run &r : u.runs)
            if (s >= r.lba && s - r.lba < r.count) return &r;
        return nullptr;
    };
    bool again = false;
    for (const unverified::run &r : u.runs) again |= r.lba < lba + count && lba < r.lba + r.count;
    if (!again) {
        append(u, lba, count, p, ss);
        return;
    }
    for (uint32_t i = 0; i < count; i++, p += ss) {
        unverified::run *r = holding(lba + i);
        if (r) std::memcpy(u.data.data() + r->at + (lba + i - r->lba) * ss, p, ss);
        else append(u, lba + i, 1, p, ss);
    }
}

}  // namespace

// Reads back the sectors held, each contiguous stretch of them with one read, and
// forgets them. MEDIA_WRITEFAULT when one sector differs or cannot be read.
int wguard_check(drvent &e) {
    unverified &u = e.pending;
    const size_t ss = e.secsize;
    std::sort(u.runs.begin(), u.runs.end(),
              [](const unverified::run &a, const unverified::run &b) { return a.lba < b.lba; });
    int rc = MEDIA_OK;
    std::vector<verifypart> parts;
    for (size_t i = 0; i < u.runs.size() && rc == MEDIA_OK;) {
        uint32_t first = u.runs[i].lba, end = first;
        parts.clear();
        for (; i < u.runs.size() && u.runs[i].lba == end; i++) {
            const unverified::run &r = u.runs[i];
            parts.push_back({(size_t)(r.lba - first) * ss, r.count * ss, u.data.data() + r.at});
            end += r.count;
        }
        rc = disk_verifyparts(e.dk, (uint64_t)first * ss, (size_t)(end - first) * ss, parts.data(), parts.size());
    }
    u.runs.clear();
    u.data.clear();
    if (u.data.capacity() > 2 * HOLD) std::vector<uint8_t>().swap(u.data);   // one sector write too long to hold
    return rc;
}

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
    bool ondisk = e.dk.kind != DISK_MEMORY;
    if (ondisk && journal_active() && e.dk.writable) {
        std::vector<uint8_t> old(n);
        if (int rc = disk_read(e.dk, to, n, old.data())) return rc;
        if (int rc = journal_add(e.path.c_str(), disk_hostfd(e.dk), e.dk.base + to, (uint32_t)(to / e.secsize), e.secsize,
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
    if (!e.o.noverify) {
        keep(e, lba, count, static_cast<const uint8_t *>(buf));
        if (n >= WRITEAHEAD) disk_writeahead(e.dk, to, n);
    }
    if (flush) return wguard_sync(e);
    // The direct reads write out what is pending in their range before they read.
    return e.pending.data.size() >= HOLD ? wguard_check(e) : MEDIA_OK;
}

int wguard_sync(drvent &e) {
    int rc = disk_sync(e.dk);
    int v = e.pending.runs.empty() ? MEDIA_OK : wguard_check(e);
    return rc ? rc : v;
}
