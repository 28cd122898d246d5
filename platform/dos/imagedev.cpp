// Image drives as sector devices of the FAT driver. A failure goes through the
// critical-error path (INT 24h, the extended error) at once, as inside a DOS call.
#include "platform/dos/imagedev.h"

#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files.h"

namespace {

uint64_t reads = 0;

struct drivedev final : secdev {
    int d0 = -1;
    int read(uint32_t lba, uint32_t n, void *buf) override {
        reads += n;
        int rc = drv_readent(drv_get(d0), lba, n, buf);   // inline: the hot path of file reads
        if (rc) crit_raise(d0, media_crit(rc), 0);
        return rc;
    }
    int write(uint32_t lba, uint32_t n, const void *buf) override {
        int rc = drv_put(d0, lba, n, buf);
        if (rc) crit_raise(d0, media_crit(rc), 1);
        return rc;
    }
    int sync() override {
        int rc = drv_sync(d0);
        if (rc) crit_raise(d0, media_crit(rc), 1);
        return rc;
    }
    uint64_t changes() override { return dos.drives[d0].changes; }
};

struct fatstate {
    drivedev dev;
    ffdrive drive;
};
fatstate drives[26];

}  // namespace

ffdrive &fatdrive_of(int d0) {
    fatstate &s = drives[d0];
    s.dev.d0 = d0;
    s.dev.secsize = drv_secsize(d0);
    s.dev.sectors = drv_sectors(d0);
    s.drive.dev = &s.dev;
    return s.drive;
}

void fatdrive_reset(int d0) {
    if (d0 < 0 || d0 >= 26) return;
    drives[d0].drive = ffdrive{};
}

uint64_t fatreader_reads() { return reads; }
