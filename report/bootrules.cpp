// The boot record rule by rule: the ladder drive logging climbs, and what mkfs.fat,
// fsck.fat and the kernel's FAT driver refuse. Each failing rule is one record naming
// the field, its offset, its value and why.
#include "report/check.h"
#include "report/out.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "platform/rtl.h"
#include <cstring>

namespace {

// Fields of the boot record the rules name.
enum { F_JUMP, F_BPS, F_SPC, F_RES, F_NFATS, F_ROOT, F_TOTAL16, F_MEDIA, F_FATSECS, F_TRACK,
       F_HEADS, F_TOTAL32, F_SIG, F_FATSECS32, F_EXTFLAGS, F_FSVER, F_ROOTCLUST, F_FSINFO, F_BACKUP, NFIELDS,
       F_TOTAL = NFIELDS,       // in a rule: the total-sectors field in use (16-bit unless it is 0)
       F_FATSIZE };             // the FAT-size field in use (FAT32's 32-bit one on FAT32)
// How showvalue prints a field: as one decimal number, as one hex number, or byte by byte in the
// order stored.
enum { SHOW_DEC, SHOW_HEX, SHOW_BYTES };

struct bootfield {
    uint16_t offset;
    uint8_t width;
    uint8_t show;
    const char *name;
};

// Indexed by the F_ values, so the rows must stand in the order of the enum: a row out of place
// makes getn read one field's bytes under another's name.
const bootfield fields[NFIELDS] = {
    // offset width shown as    name
    {BS_JMP, 3, SHOW_BYTES, "jump"},
    {BPB_SECSIZE, 2, SHOW_DEC, "bytes per sector"},
    {BPB_SPC, 1, SHOW_DEC, "sectors per cluster"},
    {BPB_RESERVED, 2, SHOW_DEC, "reserved sectors"},
    {BPB_NFATS, 1, SHOW_DEC, "FAT copies"},
    {BPB_ROOTENTS, 2, SHOW_DEC, "root entries"},
    {BPB_TOTAL16, 2, SHOW_DEC, "total sectors"},
    {BPB_MEDIA, 1, SHOW_HEX, "media descriptor"},
    {BPB_FATSECS, 2, SHOW_DEC, "sectors per FAT"},
    {BPB_SPT, 2, SHOW_DEC, "sectors per track"},
    {BPB_HEADS, 2, SHOW_DEC, "heads"},
    {BPB_TOTAL32, 4, SHOW_DEC, "total sectors (32-bit)"},
    {BS_SIG, 2, SHOW_BYTES, "signature"},
    {BPB_FATSECS32, 4, SHOW_DEC, "sectors per FAT (32-bit)"},
    {BPB_EXTFLAGS, 2, SHOW_HEX, "FAT flags"},
    {BPB_FSVER, 2, SHOW_HEX, "version"},
    {BPB_ROOTCLUST, 4, SHOW_DEC, "root cluster"},
    {BPB_FSINFO, 2, SHOW_DEC, "FSInfo sector"},
    {BPB_BACKUP, 2, SHOW_DEC, "backup boot sector"},
};
static_assert(sizeof fields / sizeof fields[0] == NFIELDS);

// Reads field f as a little-endian number. A byte at or past v.len counts as 0, so a short sector
// gives small values instead of a read outside the buffer. f must be a row of the table: F_TOTAL
// and F_FATSIZE have none and are resolved in bootrules first.
uint32_t getn(const bootview &v, int f)
{
    const bootfield &d = fields[f];
    uint32_t x = 0;
    // Goes from the highest byte down, because the last byte stored is the most significant: 00 02
    // gives 0x02, then 0x0200 = 512.
    for (int i = d.width - 1; i >= 0; i--)
        x = x << 8 | (d.offset + (uint32_t)i < v.len ? v.b[d.offset + i] : 0);
    return x;
}

// x & (x - 1) clears the lowest set bit, which leaves 0 only when there was just one: 512 & 511 is
// 0, 384 & 383 is 256. 0 has no bit set and is ruled out apart.
bool pow2(uint32_t x) { return x && !(x & (x - 1)); }

}  // namespace

// Fills the decoded members of v from its raw bytes (b, len), then the layout computed from them.
// It has to run before bootrules, whose tests read those members and not the bytes, except for the
// jump and the signature.
void bootderive(bootview &v)
{
    v.bps = (uint16_t)getn(v, F_BPS);
    v.spc = (uint8_t)getn(v, F_SPC);
    v.res = (uint16_t)getn(v, F_RES);
    v.nfats = (uint8_t)getn(v, F_NFATS);
    v.rootents = (uint16_t)getn(v, F_ROOT);
    v.total16 = getn(v, F_TOTAL16);
    v.total32 = getn(v, F_TOTAL32);
    // The 16-bit count wins whenever it is not 0; bootrules picks the field it names by the same
    // test.
    v.total = v.total16 ? v.total16 : v.total32;
    v.media = (uint8_t)getn(v, F_MEDIA);
    v.fatsecs = getn(v, F_FATSECS);
    v.tracksecs = (uint16_t)getn(v, F_TRACK);
    v.heads = (uint16_t)getn(v, F_HEADS);
    // FAT32 by its form, as the FAT driver and drive logging tell it.
    uint32_t fatsecs32 = getn(v, F_FATSECS32);
    // The length test makes sure the FAT32 fields read below come from the sector and are not
    // zeros that getn put in for missing bytes.
    v.fat32 = v.fatsecs == 0 && v.rootents == 0 && fatsecs32 != 0 && v.len >= BPB_BACKUP + 2;
    if (v.fat32) {
        // From here on fatsecs is the FAT size in use, whichever field held it, so the layout and
        // the rules need not tell the two apart.
        v.fatsecs = fatsecs32;
        v.extflags = (uint16_t)getn(v, F_EXTFLAGS);
        v.fsver = (uint16_t)getn(v, F_FSVER);
        v.rootclust = getn(v, F_ROOTCLUST);
        v.fsinfo = (uint16_t)getn(v, F_FSINFO);
        v.backup = (uint16_t)getn(v, F_BACKUP);
    }
    // The layout can be computed only from a usable sector and cluster size.
    v.usable = v.bps >= 32 && pow2(v.bps) && v.spc != 0;
    // Without a usable sector and cluster size, rootsecs, sysend, count and fatbits stay as the
    // caller left them. A rule that judges by one of these must therefore test v.usable first.
    if (!v.usable) return;
    drivemodel m{};
    m.secsize = v.bps;
    m.clustsecs = v.spc;
    m.ressecs = v.res;
    m.nfats = v.nfats;
    m.rootents = v.rootents;
    m.fatsecs = v.fatsecs;
    m.nsectors = v.total;
    // Only FAT32 is known by its form; otherwise 0 goes in, and the width is taken from l.fatbits
    // afterwards.
    m.fatbits = v.fat32 ? 32 : 0;
    m.rootclust = v.rootclust;
    widelayout l;
    layoutof(m, &l);
    v.rootsecs = l.rootsecs;
    v.sysend = l.datasec;
    v.count = l.clusters;
    v.fatbits = l.fatbits;
}

namespace {

// A rule fails when its test returns true; *n is the number its text may show.
struct bootrule {
    int field;
    // Also the format string for the record: it may hold one %u at most, which receives *n, and a
    // literal percent sign would have to be doubled.
    const char *why;
    bool (*fails)(const bootview &v, uint32_t *n);
};

// Tested from top to bottom, which is also the order of the records. Rules on the same field are
// mostly kept apart by their guards, so that one wrong value is not reported twice: a sector size
// of 100 fails the power-of-two rule but not the 512..4096 rule, and 256 does the reverse.
const bootrule rules[] = {
    // field, why it is wrong, the test
    {F_JUMP, "not a jump (EB xx 90 or E9 xx xx): drive logging takes the boot record as invalid",
     [](const bootview &v, uint32_t *) {
         return !bootjump(v.b);     // the field's three bytes are there
     }},
    {F_BPS, "not a power of two of 32 or more: drive logging cannot use it",
     [](const bootview &v, uint32_t *) { return !(v.bps >= 32 && pow2(v.bps)); }},
    {F_BPS, "below 512 or above 4096: the kernel's FAT driver refuses it",
     [](const bootview &v, uint32_t *) { return v.bps >= 32 && pow2(v.bps) && (v.bps < 512 || v.bps > 4096); }},
    {F_BPS, "not the drive's sector size of %u: drive logging takes the device parameters",
     [](const bootview &v, uint32_t *n) {
         *n = v.drivesecsize;
         // A drivesecsize of 0 turns the rule off, as there is nothing to compare with.
         return v.drivesecsize && v.bps != v.drivesecsize;
     }},
    {F_SPC, "0: there is no cluster size", [](const bootview &v, uint32_t *) { return v.spc == 0; }},
    {F_SPC, "not a power of two: mkfs.fat and the kernel's FAT driver refuse it",
     [](const bootview &v, uint32_t *) { return v.spc && !pow2(v.spc); }},
    {F_SPC, "a cluster of %u bytes: drive logging takes clusters below 64 KB",
     [](const bootview &v, uint32_t *n) {
         *n = (uint32_t)v.bps * v.spc;
         // 64 sectors of 512 bytes make 32768 and pass; 128 make 65536, one more than 16 bits
         // hold, and fail.
         return v.usable && *n > 0xFFFF;
     }},
    {F_RES, "0: the boot record itself is a reserved sector; the kernel's FAT driver refuses it",
     [](const bootview &v, uint32_t *) { return v.res == 0; }},
    {F_NFATS, "0: there is no FAT", [](const bootview &v, uint32_t *) { return v.nfats == 0; }},
    {F_NFATS, "more than 2: fsck.fat takes 1 or 2", [](const bootview &v, uint32_t *) { return v.nfats > 2; }},
    {F_ROOT, "0: FAT12 and FAT16 need a root directory; the kernel's FAT driver refuses it",
     [](const bootview &v, uint32_t *) { return !v.fat32 && v.rootents == 0; }},
    {F_ROOT, "does not fill whole sectors of %u bytes: the last root sector is part used",
     [](const bootview &v, uint32_t *n) {
         *n = v.bps;
         return v.usable && v.rootents && (uint32_t)v.rootents * DE_LEN % v.bps != 0;
     }},
    {F_TOTAL16, "0, and 0 in the 32-bit field too: the drive has no size",
     [](const bootview &v, uint32_t *) { return v.total == 0; }},
    {F_TOTAL32, "not 0 and not the 16-bit count %u: systems that read this field see another size",
     [](const bootview &v, uint32_t *n) {
         *n = v.total16;
         // The same count in both fields passes; only two different sizes are a conflict.
         return v.total16 && v.total32 && v.total32 != v.total16;
     }},
    {F_TOTAL, "more sectors than the medium has: sector %u cannot be read",
     [](const bootview &v, uint32_t *n) {
         *n = v.total - 1;
         // With a total of 0 the subtraction above wraps, but the test is then false and the
         // number is not shown.
         return v.total && v.lastunread;
     }},
    {F_MEDIA, "not F0 or F8..FF: the kernel's FAT driver refuses it",
     [](const bootview &v, uint32_t *) { return !(v.media == 0xF0 || v.media >= 0xF8); }},
    {F_FATSIZE, "0: there is no room for a FAT", [](const bootview &v, uint32_t *) { return v.fatsecs == 0; }},
    {F_FATSIZE, "too few for the clusters: room for %u entries, the data area needs more",
     [](const bootview &v, uint32_t *n) {
         // Keeps the division below away from a fatbits that was not set, and leaves a FAT size of
         // 0 to the rule before.
         if (!v.usable || !v.fatsecs || !v.count) return false;
         // Counted in bits, since a FAT12 entry is one and a half bytes: 9 sectors of 512 bytes
         // give 36864 bits, or 3072 entries. The product needs 64 bits for a large FAT32.
         uint64_t room = (uint64_t)v.fatsecs * v.bps * 8 / (uint32_t)v.fatbits;
         *n = room > 0xFFFFFFFF ? 0xFFFFFFFF : (uint32_t)room;
         // Entries 0 and 1 belong to no cluster, so 2847 clusters need 2849 entries.
         return room < (uint64_t)v.count + 2;
     }},
    {F_TRACK, "0: drive logging cannot place sectors on tracks",
     [](const bootview &v, uint32_t *) { return v.tracksecs == 0; }},
    {F_HEADS, "0: drive logging cannot place sectors on heads",
     [](const bootview &v, uint32_t *) { return v.heads == 0; }},
    {F_TOTAL, "the system area (boot, FATs, root: %u sectors) leaves no room for a cluster",
     [](const bootview &v, uint32_t *n) {
         *n = v.sysend;
         return v.usable && v.total && v.count == 0;
     }},
    {F_FATSECS, "the system area ends after sector 65535 (%u sectors): the editor's layout numbers it in 16 bits",
     [](const bootview &v, uint32_t *n) {
         *n = v.sysend;
         // sysend is the first data sector and so also the count of sectors before it: 65536 of
         // them end at sector 65535 and still pass.
         return !v.fat32 && v.usable && v.sysend > 0x10000;
     }},
    {F_TOTAL, "%u clusters: more than FAT16 can number",
     [](const bootview &v, uint32_t *n) {
         *n = v.count;
         return !v.fat32 && v.usable && v.count > 65524;
     }},
    {F_TOTAL, "%u clusters: a 16-bit FAT by its count, which the editor's index and status line read as 12-bit",
     [](const bootview &v, uint32_t *n) {
         *n = v.count;
         // Both ends count: 4084 clusters are still FAT12, and from 4095 on the rule is silent.
         return !v.fat32 && v.usable && v.count >= 4085 && v.count <= 4094;
     }},
    // FAT32's own fields.
    {F_TOTAL, "%u clusters: fewer than 65525, so systems that go by the count take the drive for FAT16",
     [](const bootview &v, uint32_t *n) {
         *n = v.count;
         return v.fat32 && v.usable && v.count && v.count < 65525;
     }},
    {F_TOTAL, "%u clusters: more than FAT32's 28 bits can number",
     [](const bootview &v, uint32_t *n) {
         *n = v.count;
         return v.fat32 && v.usable && v.count > 0x0FFFFFF4;
     }},
    {F_FSVER, "not 0: a FAT32 of a later version, which systems refuse",
     [](const bootview &v, uint32_t *) { return v.fat32 && v.fsver != 0; }},
    {F_EXTFLAGS, "names FAT %u as the only one kept, and there is no such copy",
     [](const bootview &v, uint32_t *n) {
         *n = (v.extflags & 0x0F) + 1u;
         // Bit 7 says that a single FAT is kept, and the low four bits name it, counted from 0;
         // the text counts from 1. With 2 copies, 0x81 passes and 0x82 fails as FAT 3.
         return v.fat32 && (v.extflags & 0x80) && (v.extflags & 0x0F) >= v.nfats;
     }},
    {F_ROOTCLUST, "names no cluster: the clusters are 2..%u",
     [](const bootview &v, uint32_t *n) {
         *n = v.count + 1;
         // Clusters are numbered from 2, so the last is count + 1: 100 clusters are 2..101.
         return v.fat32 && v.usable && (v.rootclust < 2 || v.rootclust > v.count + 1);
     }},
    {F_FSINFO, "not inside the %u reserved sectors: there is no FSInfo record",
     [](const bootview &v, uint32_t *n) {
         *n = v.res;
         // 0 and FFFF both mean that there is no FSInfo sector. Sectors count from 0, so with 32
         // reserved ones 31 passes and 32 fails.
         return v.fat32 && v.fsinfo != 0 && v.fsinfo != 0xFFFF && v.fsinfo >= v.res;
     }},
    {F_BACKUP, "not inside the %u reserved sectors: there is no copy of the boot record",
     [](const bootview &v, uint32_t *n) {
         *n = v.res;
         return v.fat32 && v.backup != 0 && v.backup != 0xFFFF && v.backup >= v.res;
     }},
    {F_BACKUP, "the FSInfo sector too: the copy of the boot record would overwrite it",
     [](const bootview &v, uint32_t *) {
         return v.fat32 && v.backup != 0 && v.backup != 0xFFFF && v.backup == v.fsinfo;
     }},
    {F_SIG, "not 55 AA: the sector is not marked as a boot record",
     [](const bootview &v, uint32_t *) {
         return v.len >= 512 && !(v.b[BS_SIG] == 0x55 && v.b[BS_SIG + 1] == 0xAA);
     }},
};

void showvalue(const bootview &v, int f, char *buf, size_t size)
{
    const bootfield &d = fields[f];
    uint32_t x = getn(v, f);
    if (d.show == SHOW_DEC) {
        rt_snprintf(buf, size, "%lu", (unsigned long)x);
    } else if (d.show == SHOW_HEX) {
        rt_snprintf(buf, size, "0x%02lX", (unsigned long)x);
    } else {
        size_t n = 0;
        buf[0] = 0;
        // A further byte takes a space, two digits and the closing null; the loop stops while
        // these still fit, so size - n cannot wrap.
        for (int i = 0; i < d.width && n + 4 < size; i++) {
            uint32_t at = d.offset + (uint32_t)i;
            n += (size_t)rt_snprintf(buf + n, size - n, i ? " %02X" : "%02X", at < v.len ? v.b[at] : 0);
        }
    }
}

}  // namespace

// Runs the rules over a v filled by bootderive, writes one record for each that fails, and returns
// how many did; 0 means none failed.
int bootrules(const bootview &v)
{
    int failed = 0;
    for (const bootrule &r : rules) {
        uint32_t n = 0;
        int field = r.field == F_TOTAL ? (v.total16 ? F_TOTAL16 : F_TOTAL32)
                    : r.field == F_FATSIZE ? (v.fat32 ? F_FATSECS32 : F_FATSECS) : r.field;
        const bootfield &d = fields[field];
        // Skipped, not failed: getn would supply zeros for the missing bytes, and a rule would
        // blame a value that was never there. It also keeps the jump test within the buffer.
        if (d.offset + (uint32_t)d.width > v.len) continue;   // a sector too short for it
        if (!r.fails(v, &n)) continue;
        char value[16], why[160];
        showvalue(v, field, value, sizeof value);
        rt_snprintf(why, sizeof why, r.why, (unsigned)n);
        outtext("boot");
        outnum(0);
        outnum(d.offset);
        outnone();
        outtext(d.name);
        outtext(value);
        outnone();
        outtext(why);
        outnone();
        outend();
        failed++;
    }
    return failed;
}
