// Any bytes as the start of a disk: logged as a floppy and as a fixed drive, indexed,
// every view of the first sector of each region, the listings, a find, and the file
// buffer filled from the disk and put onto the disk itself and onto a clean one.
// The sanitizers watch every buffer; the far heap is walked after each disk, and the
// key reads are counted, so a prompt that Esc does not end is a finding as much as a
// walk that never ends (the time limit of the run).
#include "fuzzsupport.h"

#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "main/startup.h"
#include "main/state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : uint32_t {
    FLOPPYMAX = 2949120,            // the largest standard floppy
    FIXEDMAX = 4u << 20,            // a fixed disk is filled out with zeros up to this
    FINDSECTORS = 1u << 15,         // the largest drive searched from end to end
};

uint32_t le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t *p) { return le16(p) | le16(p + 2) << 16; }

// The bytes the boot record says the disk has (0 when it says nothing usable).
uint64_t claimed(const uint8_t *data, size_t size)
{
    if (size < 0x24) return 0;
    uint32_t total = le16(data + 0x13);
    if (total == 0) total = le32(data + 0x20);
    return (uint64_t)le16(data + 0x0B) * total;
}

// A floppy of the size its boot record names when that is a standard size, else the
// smallest one; the input is its first bytes, the rest zeros.
const std::vector<uint8_t> &floppyimage(const uint8_t *data, size_t size)
{
    static const uint32_t sizes[] = {163840, 184320, 327680, 368640, 737280, 1228800,
                                     1474560, FLOPPYMAX};
    uint64_t want = claimed(data, size);
    uint32_t bytes = sizes[0];
    for (uint32_t s : sizes)
        if (s == want) bytes = s;
    static std::vector<uint8_t> img;
    img.assign(bytes, 0);
    if (size) memcpy(img.data(), data, std::min<size_t>(size, bytes));
    return img;
}

// A fixed disk: the input filled out with zeros to the size its boot record claims, up
// to FIXEDMAX; a larger claim leaves the rest missing, as in a truncated image.
const std::vector<uint8_t> &fixedimage(const uint8_t *data, size_t size)
{
    uint64_t want = std::min<uint64_t>(claimed(data, size), FIXEDMAX);
    static std::vector<uint8_t> img;
    img.assign(std::max<uint64_t>(want, size), 0);
    if (size) memcpy(img.data(), data, size);
    return img;
}

// The file buffer from the disk, then onto the clean drive B: and over the first file
// the index knows on the disk itself (its chain freed, a new one made).
void filebuffer()
{
    fz::command('g', "2\r");                    // two sectors from the current one
    std::string name = "A:\\FUZZ.OUT\ry";
    if (indexbuilt)
        for (uint16_t r = 1; r < nfiles && r < 4; r++)
            if (!filetab[r].isdir) {
                name = std::string("A:") + filepath((uint32_t)r) + "\r";
                fz::command('i', name.c_str());
                name += "y";                     // it exists: overwrite
                break;
            }
    fz::command('p', "B:\\OUT.BIN\r");
    fz::command(CTRL('P'), name.c_str());
    fz::command('P', " 4\rB:\\SECTS.BIN\r");   // four sectors from the current one (blank keeps it)
    fz::command('e', "y");
}

void disk(const std::vector<uint8_t> &img, const char *opts, int radix)
{
    fz::machine();
    fz::quiet();
    setvalue("files", 1);
    setvalue("verify", 0);
    setvalue("radix", radix);
    char err[256];
    if (drive_mount_memory('A', img.data(), img.size(), opts, err, sizeof err) ||
        drive_mount_memory('B', fz::blank().data(), fz::blank().size(), "", err, sizeof err)) {
        fz::done();
        return;
    }
    strcpy(curdir, "A:\\");
    diskinfo.drive = 1;
    int r = diskio(LOG_DRIVE, 1, nullptr);
    if (r >= 0) {
        showerr(1);
        fz::done();
        return;
    }
    allocbuffers();
    logreport(r);
    indexdrive();
    if (lasterr.code != -1) showerr(1);

    const drivemodel m = diskinfo;
    const uint32_t regions[] = {0, m.ressecs, m.rootsec, m.dirend + 1u};   // boot, FAT, root, data
    static const uint16_t views[] = {K_SF1, K_SF2, K_SF3, K_SF4, K_SF5, K_ENTER,
                                     CTRL('J'), K_BS, 'm', 'I'};
    for (uint32_t s : regions) {
        diskio(SET_SECTOR, (int32_t)s, secbuf);
        showsector();
        for (uint16_t k : views) fz::command(k);
        if (lasterr.code != -1) showerr(1);
    }
    // A tracked file followed from the first data cluster.
    diskio(SET_SECTOR, (int32_t)(m.dirend + 1u), secbuf);
    fz::command(CTRL('T'));
    fz::command('j');
    fz::command(K_CEND);
    fz::command(CTRL('T'));
    fz::command(K_F1);
    fz::command(K_F2);
    fz::command(K_F3);
    // One drive-wide find a disk (they cost the most): exact on the floppy, ignoring case
    // on the fixed disk. A find reads every sector the boot record claims, present or
    // not (a key stops it), so on a claim of millions it would time the claim rather
    // than the code.
    if (m.nsectors <= FINDSECTORS) {
        if (m.removable) fz::command('f', "\\x55\\xAA\r");
        else fz::command('\\', "vorbix\r");
    }
    fz::command('M');
    filebuffer();
    fz::done();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > FLOPPYMAX) return 0;
    disk(floppyimage(data, size), "floppy", 16);
    disk(fixedimage(data, size), "fixed", 10);
    return 0;
}
