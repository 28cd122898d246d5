// The FAT-copy reader.
#include "index/fatcopy.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/ondisk.h"
#include <cstring>

// Rounds the bytes needed up to whole sectors, then clips to the copy's length. With 12 bits,
// 512-byte sectors and last 341, the entry starts at byte 511, so 513 bytes make 2 sectors.
uint32_t fatsectors(const fatcopy &f)
{
    uint32_t ss = diskinfo.secsize;
    uint32_t secs = (fatneed(f.bits, f.last) + ss - 1) / ss;
    return secs < f.fatsecs ? secs : f.fatsecs;
}

int fatload(const fatcopy &f)
{
    uint32_t ss = diskinfo.secsize, secs = fatsectors(f), n = f.from;
    uint8_t carry = 0;          // the last byte of the sectors before, where an entry straddles
    // bufsecs may be 0 only when secs is too; otherwise s would never advance.
    for (uint32_t s = 0; s < secs; s += f.bufsecs) {
        uint32_t k = secs - s < f.bufsecs ? secs - s : f.bufsecs;
        for (uint32_t i = 0; i < k; i++) {
            uint8_t *into = f.buf + i * ss;
            int rc = diskio(READ_SECTOR, (int32_t)(f.sec + s + i), into);
            if (rc == 0) continue;
            if (!f.unreadable(f.sec + s + i, rc, f.ctx)) return -1;
            memset(into, 0, ss);
        }
        // The entries whose last byte the sectors read so far hold.
        uint32_t lo = s * ss, hi = (s + k) * ss;
        for (; n <= f.last; n++) {
            uint32_t at = fatoffset(f.bits, n);
            // An entry cut off by the run's end waits: n keeps its value for the next run.
            if (at + (f.bits == 32 ? 3 : 1) >= hi) break;
            uint32_t v;
            if (f.bits == 32) {
                v = le32(f.buf + at - lo);      // aligned: never across a sector
            } else {
                // Entry 341 takes byte 511 from carry and byte 512 from f.buf[0].
                uint8_t b0 = at >= lo ? f.buf[at - lo] : carry;
                uint16_t w = (uint16_t)(b0 | f.buf[at + 1 - lo] << 8);
                // Bytes 03 40 00 at offset 3 give entry 2 = 3 and entry 3 = 4.
                v = f.bits == 16 ? w : n & 1 ? w >> 4 : w & 0x0FFF;
            }
            if (int r = f.entry(n, v, f.ctx)) return r;
        }
        // Saved before the next run overwrites the buffer.
        carry = f.buf[k * ss - 1];
    }
    return 0;
}
