// Partition tables: MBR primary entries, the chain of logical partitions, GPT entries.
#include "platform/media/mbr.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Turns on-disk partition tables into plain start and length pairs. mbr_entry decodes a sector the
// caller already holds and accepts only a non-empty, non-extended primary entry. part_list reads
// the disk itself: it goes either to gptlist or through the four primary entries, then hands the
// first extended partition's start to logicals. These paths append to one vector through entry(),
// so both schemes come out in the same form.
int mbr_entry(const uint8_t *mbr, int n, mbrpart *p, char *err, size_t errlen) {
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) {
        snprintf(err, errlen, "no partition table (no 55AA signature in sector 0)");
        return 1;
    }
    // All four status bytes are checked, whichever entry is wanted: the boot sector of an
    // unpartitioned volume also ends in 55AA, so the signature alone does not prove a table.
    for (int i = 0; i < 4; i++) {
        uint8_t status = mbr[446 + 16 * i];
        if (status != 0x00 && status != 0x80) {
            snprintf(err, errlen, "no valid partition table in sector 0");
            return 1;
        }
    }
    if (n < 1 || n > 4) {
        snprintf(err, errlen, "partition %d out of range 1..4", n);
        return 1;
    }
    const uint8_t *e = mbr + 446 + 16 * (n - 1);
    p->type = e[4];
    p->first = (uint32_t)e[8] | (uint32_t)e[9] << 8 | (uint32_t)e[10] << 16 | (uint32_t)e[11] << 24;
    p->count = (uint32_t)e[12] | (uint32_t)e[13] << 8 | (uint32_t)e[14] << 16 | (uint32_t)e[15] << 24;
    if (p->type == 0 || p->count == 0) {
        snprintf(err, errlen, "partition %d is empty", n);
        return 1;
    }
    if (p->type == 0x05 || p->type == 0x0F || p->type == 0x85) {
        snprintf(err, errlen, "partition %d is an extended partition", n);
        return 1;
    }
    return 0;
}

namespace {

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t le32(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint64_t le64(const uint8_t *p) { return le32(p) | (uint64_t)le32(p + 4) << 32; }

bool extended(uint8_t t) { return t == 0x05 || t == 0x0F || t == 0x85; }
// FAT12 and FAT16 types, with their hidden forms.
bool fattype(uint8_t t) {
    // Clearing bit 0x10 folds a hidden type onto its visible one: 0x16 becomes 0x06.
    uint8_t v = t & ~0x10;
    return v == 0x01 || v == 0x04 || v == 0x06 || v == 0x0E;
}
bool fat32type(uint8_t t) {
    uint8_t v = t & ~0x10;
    return v == 0x0B || v == 0x0C;
}

bool readsec(int fd, uint64_t size, uint64_t lba, uint8_t *buf) {
    // Dividing the size instead of multiplying lba keeps a huge lba from overflowing, and leaves
    // out a partial last sector: 1000 bytes hold sector 0 only.
    if (lba >= size / 512) return false;
    return pread(fd, buf, 512, (off_t)(lba * 512)) == 512;
}

partent entry(int num, int logical, uint8_t type, uint32_t first, uint32_t count) {
    return partent{num, logical, type, fattype(type), fat32type(type), first, count};
}

// The logical partitions: each link of the chain is a sector holding the partition
// (from that sector) and the next link (from the extended partition's start).
int logicals(int fd, uint64_t size, uint32_t ext, std::vector<partent> *out, char *err, size_t errlen) {
    std::vector<uint32_t> seen;
    // Kept in 64 bits so that a sum past the 32-bit range ends the chain instead of wrapping to a
    // low sector.
    uint64_t link = ext;
    int num = 5;
    for (int steps = 0;; steps++) {
        uint8_t s[512];
        // A chain that leads off the disk or to a sector without a table simply ends.
        if (link > UINT32_MAX || !readsec(fd, size, link, s) || s[510] != 0x55 || s[511] != 0xAA) return 0;
        for (uint32_t x : seen)
            if (x == link) {
                snprintf(err, errlen, "the chain of logical partitions loops back to sector %u", (unsigned)link);
                return 1;
            }
        if (steps >= PART_MAXLOGICAL) {
            snprintf(err, errlen, "the chain of logical partitions has more than %d links", PART_MAXLOGICAL);
            return 1;
        }
        seen.push_back((uint32_t)link);
        const uint8_t *e0 = s + 446, *e1 = s + 462;
        // The two entries count from different places. With ext 2048, a next-link value of 10000
        // leads to sector 12048, and a partition at 63 there starts at 12111. An unusable entry is
        // skipped without using up a number, and the chain goes on.
        uint64_t first = link + le32(e0 + 8);
        if (e0[4] && le32(e0 + 12) && first <= UINT32_MAX)
            out->push_back(entry(num++, 1, e0[4], (uint32_t)first, le32(e0 + 12)));
        // An offset of zero would lead back to the first link, so it counts as the end, not as a
        // loop.
        if (!extended(e1[4]) || !le32(e1 + 8)) return 0;
        link = (uint64_t)ext + le32(e1 + 8);
    }
}

// The basic-data type that holds FAT (and NTFS, exFAT) on a GPT disk.
const uint8_t BASICDATA[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                               0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};

int gptlist(int fd, uint64_t size, std::vector<partent> *out, char *err, size_t errlen) {
    uint8_t h[512];
    if (!readsec(fd, size, 1, h) || std::memcmp(h, "EFI PART", 8) != 0) {
        snprintf(err, errlen, "no GPT header in sector 1");
        return 1;
    }
    uint64_t lba = le64(h + 72);
    uint32_t n = le32(h + 80), esize = le32(h + 84);
    // These limits hold the table to 16 MiB (4096 entries of 4096 bytes) and keep the fixed
    // offsets read below inside each entry.
    if (esize < 128 || esize > 4096 || esize % 8 || n > 4096 || lba >= size / 512) {
        snprintf(err, errlen, "the GPT header's entry table is impossible");
        return 1;
    }
    std::vector<uint8_t> t((size_t)n * esize);
    if (!t.empty() && pread(fd, t.data(), t.size(), (off_t)(lba * 512)) != (ssize_t)t.size()) {
        snprintf(err, errlen, "the GPT entries cannot be read");
        return 1;
    }
    static const uint8_t none[16] = {};
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = t.data() + (size_t)i * esize;
        uint64_t first = le64(e + 32), last = le64(e + 40);
        // The drive's sectors are numbered in 32 bits: a partition beyond that is no drive.
        if (std::memcmp(e, none, 16) == 0 || last < first || last > UINT32_MAX) continue;
        // The last sector is inclusive: 2048 to 4095 gives 2048 sectors. The number follows the
        // slot, so skipped entries leave gaps.
        partent p = entry((int)i + 1, 0, 0, (uint32_t)first, (uint32_t)(last - first + 1));
        // Type 0 left both FAT flags off in entry(); the type GUID decides this one.
        p.fattype = std::memcmp(e, BASICDATA, 16) == 0;
        out->push_back(p);
    }
    return 0;
}

}  // namespace

// When logicals fails, the entries found before the failure are still in out.
int part_list(int fd, uint64_t size, int gpt, std::vector<partent> *out, char *err, size_t errlen) {
    out->clear();
    if (gpt) return gptlist(fd, size, out, err, errlen);
    uint8_t s[512];
    if (!readsec(fd, size, 0, s)) {
        snprintf(err, errlen, "cannot read the partition table");
        return 1;
    }
    uint32_t ext = 0;
    for (int i = 0; i < 4; i++) {
        const uint8_t *e = s + 446 + 16 * i;
        if (!e[4] || !le32(e + 12)) continue;
        if (extended(e[4])) {
            if (!ext) ext = le32(e + 8);      // DOS follows the first extended partition only
            continue;
        }
        out->push_back(entry(i + 1, 0, e[4], le32(e + 8), le32(e + 12)));
    }
    // Run after the loop, so logical partitions follow every primary one, even when the extended
    // entry sits in an earlier slot.
    return ext ? logicals(fd, size, ext, out, err, errlen) : 0;
}
