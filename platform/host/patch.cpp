// --patch: bytes written into sectors of the first image drive without the command loop,
// through the drive's one write path (journal, write, read-back). Every patch is checked
// before the first is written; a write that fails takes back the ones before it from
// the session's own journal records.
#include "platform/host/optable.h"
#include "platform/bios/hostmsg.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "platform/media/endian.h"
#include "platform/media/journal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// The names the critical-error handler gets for each code.
const char *const CRITNAMES[] = {
    "Write Protected Disk", "Unknown Unit", "Drive Not Ready", "Unknown Command", "Data Error (CRC)",
    "Bad Request Length", "Seek Error", "Unknown Media Type", "Sector Not Found", "Out Of Paper",
    "Write Fault", "Read Fault", "General Failure",
};

// The code from media_crit is used as an index into CRITNAMES; a negative one or one past the
// table reads as "General Failure", so the lookup stays within the array.
const char *critname(int rc) {
    int c = media_crit(rc);
    return c >= 0 && c < (int)(sizeof CRITNAMES / sizeof CRITNAMES[0]) ? CRITNAMES[c] : "General Failure";
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Ten characters at most keep the sum far below 64 bits, so the range test after the loop is
// exact: 4294967295 is taken, 4294967296 refused. *v is left alone on failure.
bool number(const std::string &s, uint32_t *v) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (uint64_t)(c - '0');
    }
    if (n > UINT32_MAX) return false;
    *v = (uint32_t)n;
    return true;
}

// The sectors before the root directory (boot record, reserved sectors, FATs), from the
// boot record; only sector 0 when it cannot be read as one.
uint32_t systemend(int d) {
    uint16_t ss = drv_secsize(d);
    std::vector<uint8_t> b(ss);
    if (drv_read(d, 0, 1, b.data()) != MEDIA_OK) return 1;
    uint32_t reserved = get16(&b[14]), fats = b[16], fatsecs = get16(&b[22]);
    // A zero 16-bit FAT size means FAT32, which keeps the size in the 32-bit field at 36.
    if (!fatsecs) fatsecs = get32(&b[36]);
    // With 1 reserved sector and 2 FATs of 9 sectors this gives 19, the first sector after the
    // system area. The product is taken in 64 bits because 255 FATs of a 32-bit size would wrap.
    uint64_t end = reserved + (uint64_t)fats * fatsecs;
    // Never below 1, so sector 0 counts as system area whatever the boot record says.
    return end < 1 ? 1 : end > UINT32_MAX ? UINT32_MAX : (uint32_t)end;
}

}  // namespace

// SECTOR[:OFFSET]=HEX or SECTOR=@FILE.
int takepatch(hostcmd &c, const optgiven &a) {
    std::string v = a.val;
    // Split at the first '=', so a file name after @ may itself contain '=' or ':'.
    size_t eq = v.find('=');
    if (eq == std::string::npos) return host_refuse(a.shown, "expected SECTOR[:OFFSET]=HEX or SECTOR=@FILE");
    patchreq p;
    p.arg = a.shown;
    std::string where = v.substr(0, eq), what = v.substr(eq + 1);
    size_t colon = where.find(':');
    // Without a colon substr takes the whole of it and the offset stays 0. An empty number is
    // refused, so "=FF" and "5:=FF" both end here.
    if (!number(where.substr(0, colon), &p.sector) ||
        (colon != std::string::npos && !number(where.substr(colon + 1), &p.offset)))
        return host_refuse(a.shown, "the sector and offset are decimal numbers");
    if (!what.empty() && what[0] == '@') {
        if (colon != std::string::npos) return host_refuse(a.shown, "a file is written from the sector's start");
        FILE *f = fopen(what.c_str() + 1, "rb");
        if (!f) return host_refuse(a.shown, strerror(errno));
        // One byte more than the limit, so a file that is too long shows as n == 4097 without
        // being read further.
        uint8_t buf[4097];
        size_t n = fread(buf, 1, sizeof buf, f);
        fclose(f);
        if (n == 0 || n > 4096) return host_refuse(a.shown, "the file must hold 1 to 4096 bytes");
        p.bytes.assign(buf, buf + n);
    } else {
        if (what.empty() || what.size() % 2) return host_refuse(a.shown, "HEX is pairs of hex digits");
        for (size_t i = 0; i < what.size(); i += 2) {
            int hi = hexval(what[i]), lo = hexval(what[i + 1]);
            if (hi < 0 || lo < 0) return host_refuse(a.shown, "HEX is pairs of hex digits");
            p.bytes.push_back((uint8_t)(hi << 4 | lo));
        }
    }
    // Only the syntax is settled here; sector, offset and length are held against the drive in
    // host_patch, once its size is known.
    c.patches.push_back(p);
    return 0;
}

// Just a flag, read in host_patch, so it may stand before or after the --patch it allows.
int takesystemarea(hostcmd &c, const optgiven &) {
    c.systemarea = true;
    return 0;
}

// Needs at least one patch in c.patches, as the first refusals name patches[0], and the letters in
// c.reqs already assigned.
int host_patch(hostcmd &c) {
    int d = -1;
    for (const hostreq &r : c.reqs)
        if (r.kind == DRV_IMAGE && d < 0) d = r.letter;
    if (d < 0) return host_refuse(c.patches[0].arg, "needs an image to write to");
    if (drv_readonly(d)) return host_refuse(c.patches[0].arg, "the drive is read-only");
    uint32_t n = drv_sectors(d), ss = drv_secsize(d), sys = systemend(d);
    for (const patchreq &p : c.patches) {
        if (p.sector >= n)
            return host_refuse(p.arg, "past the end of the drive (" + std::to_string(n) + " sectors)");
        // The end may equal the sector size: in 512 bytes, offset 510 takes 2 bytes but not 3.
        if ((uint64_t)p.offset + p.bytes.size() > ss)
            return host_refuse(p.arg, "does not fit in a sector of " + std::to_string(ss) + " bytes");
        if (p.sector < sys && !c.systemarea)
            return host_refuse(p.arg, std::string(p.sector == 0 ? "the boot record" : "a FAT or reserved sector") +
                                          ": give --system-area to write it");
    }

    const char *jp = c.o->journal;
    struct stat st;
    // The journal's length before this run marks where its own records begin, so it has to be
    // taken before the first write; earlier sessions' records lie below it and are not undone.
    uint64_t from = jp && stat(jp, &st) == 0 ? (uint64_t)st.st_size : 0;
    journal_use(jp, c.o->journaldefault);
    std::vector<uint8_t> sec(ss);
    fputs("sector\toffset\tbytes\tresult\n", stdout);
    for (const patchreq &p : c.patches) {
        // The sector is read afresh for each patch, so bytes around it are kept and a second patch
        // to the same sector builds on the first.
        int rc = drv_read(d, p.sector, 1, sec.data());
        if (rc == MEDIA_OK) {
            std::memcpy(sec.data() + p.offset, p.bytes.data(), p.bytes.size());
            rc = drv_write(d, p.sector, 1, sec.data());
        }
        if (rc == MEDIA_OK) {
            printf("%u\t%u\t%zu\twritten\n", p.sector, p.offset, p.bytes.size());
            continue;
        }
        printf("%u\t%u\t%zu\t%s\n", p.sector, p.offset, p.bytes.size(), critname(rc));
        fflush(stdout);
        host_message(p.arg.c_str(), critname(rc));
        // Journal and drives are let go before the undo, which works from the journal's path and
        // not from the mounted drive.
        journal_reset();
        dos_reset();                           // the image's lock goes with it
        if (!jp) host_message("--patch", "no journal was kept: the patches before it stay written");
        else if (host_undosince(jp, from, stderr, stderr))
            host_message("--patch", "the sectors written before it could not all be put back");
        // The exit code is 2 even when everything was put back, since the patches asked for are
        // not on the drive.
        return 2;
    }
    journal_reset();
    dos_reset();
    return -1;
}
