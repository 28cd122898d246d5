// FAT32's records beside the boot record: the FSInfo sector, whose free count and next
// free cluster a system takes instead of counting the FAT, and the backup boot record,
// which a repair takes when sector 0 is lost. Checked against what the survey read.
#include "report/check.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "platform/rtl.h"
#include "report/report.h"

namespace {

enum : uint32_t { UNKNOWN = 0xFFFFFFFF };

struct signature {
    uint16_t off;
    uint32_t want;
    const char *field;
};
const signature sigs[] = {
    {FSI_LEAD, 0x41615252, "FSInfo lead signature"},
    {FSI_STRUC, 0x61417272, "FSInfo signature"},
    {FSI_TRAIL, 0xAA550000, "FSInfo trail signature"},
};

// A record the sector's place names; sectors beyond the reserved area are the boot rules'.
bool inreserved(uint16_t s, const bootview &v) { return s != 0 && s != 0xFFFF && s < v.res; }

// The sector s into buf; else a record that says why it cannot be read.
bool readable(uint32_t s, uint8_t *buf, int *n)
{
    int rc = diskio(READ_SECTOR, (int32_t)s, buf);
    if (rc == 0) return true;
    noerror();
    char why[100];
    rt_snprintf(why, sizeof why, "the sector cannot be read: %s", diskmsgtext(rc));
    checkrow("read", 1, s, 0, 0, "sector", nullptr, "-", why);
    ++*n;
    return false;
}

int fsinfo(const bootview &v, uint8_t *buf)
{
    int n = 0;
    if (!inreserved(v.fsinfo, v) || !readable(v.fsinfo, buf, &n)) return n;
    char value[16], why[120];
    for (const signature &g : sigs) {
        uint32_t got = le32(buf + g.off);
        if (got == g.want) continue;
        rt_snprintf(value, sizeof value, "0x%08lX", (unsigned long)got);
        rt_snprintf(why, sizeof why, "not 0x%08lX: the sector is no FSInfo record, its counts are not used",
                    (unsigned long)g.want);
        checkrow("fsinfo", 1, v.fsinfo, g.off, 0, g.field, value, "-", why);
        n++;
    }
    if (n) return n;
    // Unknown (all ones) is always right; a count is checked against the FAT as read.
    uint32_t free = le32(buf + FSI_FREE), next = le32(buf + FSI_NEXT);
    if (free != UNKNOWN) {
        uint32_t have = 0;
        for (uint32_t c = 2; c <= sv.last; c++) have += fatkind(sv.fat[0][c]) == V_FREE;
        if (free != have) {
            rt_snprintf(value, sizeof value, "%lu", (unsigned long)free);
            rt_snprintf(why, sizeof why, "FAT %d has %lu free clusters", sv.active + 1, (unsigned long)have);
            checkrow("fsinfo", 1, v.fsinfo, FSI_FREE, 0, "free clusters", value, "-", why);
            n++;
        }
    }
    if (next != UNKNOWN && (next < 2 || next > sv.last)) {
        rt_snprintf(value, sizeof value, "%lu", (unsigned long)next);
        rt_snprintf(why, sizeof why, "names no cluster: the clusters are 2..%lu", (unsigned long)sv.last);
        checkrow("fsinfo", 1, v.fsinfo, FSI_NEXT, 0, "next free cluster", value, "-", why);
        n++;
    }
    return n;
}

int backup(const bootview &v, uint8_t *buf)
{
    int n = 0;
    if (!inreserved(v.backup, v) || !readable(v.backup, buf, &n)) return n;
    uint32_t differ = 0, first = 0;
    for (uint32_t i = 0; i < v.len; i++)
        if (buf[i] != v.b[i] && !differ++) first = i;
    if (!differ) return 0;
    char value[8], why[120];
    rt_snprintf(value, sizeof value, "0x%02X", buf[first]);
    rt_snprintf(why, sizeof why, "the copy of the boot record differs from sector 0 in %lu byte%s, the first here (0x%02X there)",
                (unsigned long)differ, differ == 1 ? "" : "s", v.b[first]);
    checkrow("backup", 1, v.backup, first, 0, "boot record copy", value, "-", why);
    return 1;
}

}  // namespace

int fat32records(const bootview &v, uint8_t *buf)
{
    if (!v.fat32 || sv.fatbits != 32 || v.len < 512) return 0;
    return fsinfo(v, buf) + backup(v, buf);
}
