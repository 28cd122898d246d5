// Logging drives: the layout of real images, the parameter sources and their failures.
#include "fixture.h"
#include "platform/dos.h"
#include <cstring>
#include <vector>

using namespace dtest;

namespace {

struct Logging : Disk {};

TEST_F(Logging, StandardFloppyExactly)
{
    mount('A', image("exact144.img", 1474560, ""));
    EXPECT_EQ(diskio(LOG_DRIVE, 1, nullptr), LOG_BOOT);
    const drivemodel &m = diskinfo;
    EXPECT_EQ(m.drive, 1);
    EXPECT_EQ(m.secsize, 512);
    EXPECT_EQ(m.clustsecs, 1);
    EXPECT_EQ(m.ressecs, 1);
    EXPECT_EQ(m.nfats, 2);
    EXPECT_EQ(m.rootents, 224);
    EXPECT_EQ(m.nsectors, 2880u);
    EXPECT_EQ(m.fatsecs, 9);
    EXPECT_EQ(m.tracksecs, 18);
    EXPECT_EQ(m.nheads, 2);
    EXPECT_EQ(m.hidden, 0u);
    EXPECT_EQ(m.rootsecs, 14);
    EXPECT_EQ(m.rootsec, 19);
    EXPECT_EQ(m.dirend, 32);
    EXPECT_EQ(m.maxclust, 2848);
    EXPECT_EQ(m.maxtrack, 79);
    EXPECT_EQ(m.fatbits, 12);
    EXPECT_EQ(m.clustbytes, 512);
    EXPECT_EQ(m.disksize, 1474560u);
    EXPECT_EQ(m.freeclust, 2847);
    EXPECT_EQ(m.bigdisk, 0);
    EXPECT_EQ(m.removable, 1);
    EXPECT_STREQ(m.oemname, "mkfs.fat");
    EXPECT_STREQ(m.volume, "?");
    EXPECT_EQ(redisplay, 1);
    EXPECT_EQ(ioerror, 0);
    logreport(LOG_BOOT);
    EXPECT_EQ(out, "");
}

// Every field against the image's own boot record and against fsstat.
TEST_F(Logging, LayoutOfImages)
{
    // name, bytes, mkfs.fat arguments, mount options, partition start, result
    struct row { const char *name; uint64_t bytes; const char *args; const char *opts;
                 uint32_t part; int result; };
    const row rows[] = {
        {"f160", 163840, "", "", 0, LOG_BOOT},
        {"f360", 368640, "", "", 0, LOG_BOOT},
        {"f720", 737280, "", "", 0, LOG_BOOT},
        {"f1200", 1228800, "", "", 0, LOG_BOOT},
        {"f1440", 1474560, "", "", 0, LOG_BOOT},
        {"f2880", 2949120, "", "", 0, LOG_BOOT},
        {"h8m12", 8u << 20, "-F 12 -s 4", "", 0, LOG_DPB},
        {"h16m", 16u << 20, "-F 16 -s 1 -R 1", "", 0, LOG_DPB},
        {"h32m", 32u << 20, "-F 16 -s 2 -R 4", "", 0, LOG_DPB},
        {"h100m", 100u << 20, "-F 16 -s 4 -f 1 -R 32", "", 0, LOG_DPB},
        {"h500m", 500u << 20, "-F 16 -s 16", "", 0, LOG_DPB},
        {"h2g", 2047ull << 20, "-F 16 -s 64 -R 32", "", 0, LOG_DPB},
        {"s1024", 100u << 20, "-F 16 -S 1024 -s 2", "", 0, LOG_DPB},
        {"s2048", 100u << 20, "-F 16 -S 2048 -s 1 -f 1", "", 0, LOG_DPB},
        {"s4096", 100u << 20, "-F 16 -S 4096 -s 1", "", 0, LOG_DPB},
        {"r16m", 16u << 20, "-F 16 -s 4", "floppy", 0, LOG_BOOT},
        {"part", 20u << 20, "-F 16 --offset=2048 -h 2048", "part=1", 2048, LOG_DPB},
        {"r20", 1474560, "-r 20", "", 0, LOG_BOOT},
        {"s4096r64", 8192000, "-F 12 -S 4096 -s 1 -f 1 -r 64", "", 0, LOG_DPB},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        dos_reset();
        std::string p = image(std::string(r.name) + ".img", r.bytes, r.args);
        if (r.part) {
            uint32_t count = (uint32_t)(r.bytes / 512) - r.part;
            std::string e(16, '\0');
            e[4] = 0x06;
            for (int i = 0; i < 4; i++) {
                e[8 + i] = (char)(r.part >> 8 * i);
                e[12 + i] = (char)(count >> 8 * i);
            }
            vxpatch(p, 446, e);
            vxpatch(p, 510, "\x55\xAA");
        }
        mount('C', p, r.opts);
        ASSERT_EQ(diskio(LOG_DRIVE, 3, nullptr), r.result);
        std::string b = bootof(p, (uint64_t)r.part * 512);
        tskfs t = vxfsstat(p, r.part);
        const drivemodel &m = diskinfo;
        uint16_t bps = le16(b, 0x0B);
        uint32_t n = le16(b, 0x13) ? le16(b, 0x13) : le32(b, 0x20);
        EXPECT_EQ(m.drive, 3);
        EXPECT_EQ(dos_getdrive(), 2);
        EXPECT_EQ(m.secsize, bps);
        EXPECT_EQ(m.clustsecs, (uint8_t)b[0x0D]);
        EXPECT_EQ(m.ressecs, le16(b, 0x0E));
        EXPECT_EQ(m.nfats, (uint8_t)b[0x10]);
        EXPECT_EQ(m.rootents, le16(b, 0x11));
        EXPECT_EQ(m.nsectors, n);
        EXPECT_EQ(m.fatsecs, le16(b, 0x16));
        EXPECT_EQ(m.tracksecs, le16(b, 0x18));
        EXPECT_EQ(m.nheads, le16(b, 0x1A));
        EXPECT_EQ(m.hidden, r.part);
        EXPECT_EQ(m.rootsecs, m.dirend - m.rootsec + 1);
        EXPECT_EQ(m.rootsec, t.rootsec);
        EXPECT_EQ(m.dirend, t.dirend);
        EXPECT_EQ(m.maxclust, t.maxclust);
        EXPECT_EQ(m.clustbytes, bps * (uint8_t)b[0x0D]);
        EXPECT_EQ(m.disksize, (uint32_t)bps * n);
        EXPECT_EQ(m.maxtrack, (n + r.part) / le16(b, 0x18) / le16(b, 0x1A) - 1);
        EXPECT_EQ(m.fatbits, t.type == "FAT12" ? 12 : 16) << t.type;
        EXPECT_EQ(m.bigdisk, (uint64_t)bps * n >= (32u << 20) ? 1 : 0);
        EXPECT_EQ(m.removable, r.result == LOG_BOOT);
        EXPECT_EQ(m.freeclust, r.result == LOG_BOOT ? m.maxclust - 1 : 0);
        EXPECT_STREQ(m.oemname, "mkfs.fat");
        EXPECT_STREQ(m.volume, "?");
    }
}

// The parameter sources: drive kind, IOCTL, free-space query, boot record.
TEST_F(Logging, SourceTable)
{
    // name, bytes, mkfs.fat arguments, mount options, patch offset and bytes,
    // result or error, oemname, report line, secsize
    struct row { const char *name; uint64_t bytes; const char *args; const char *opts;
                 int at; std::string patch; int result; const char *oem; const char *report;
                 uint16_t secsize; };
    const uint64_t fl = 1474560, hd = 16u << 20;
    const row rows[] = {
        {"fixed", hd, "-F 16", "fixed", -1, "", LOG_DPB, "mkfs.fat", "", 512},
        {"fixeddamaged", hd, "-F 16", "fixed", 0, "\x12", LOG_DPB, "?", "", 512},
        {"fixednoioctl", hd, "-F 16", "fixed,noioctl", -1, "", LOG_BOOT, "mkfs.fat",
         "\nDPB not supported (ramdrive?)", 512},
        {"fixednoioctlbad", hd, "-F 16", "fixed,noioctl", 0, "\x12", 16, "", "", 0},
        {"floppy", fl, "", "", -1, "", LOG_BOOT, "mkfs.fat", "", 512},
        {"floppye900", fl, "", "", 0, std::string("\xE9\x3C\x00", 3), LOG_BOOT, "mkfs.fat", "", 512},
        {"floppybad", fl, "", "", 0, "\x12", LOG_DPB, "?", "\nInvalid BOOT record. Using DPB.", 512},
        {"floppythird", fl, "", "", 2, "\x91", LOG_DPB, "?", "\nInvalid BOOT record. Using DPB.", 512},
        {"floppynofree", fl, "", "", 0x0D, std::string(1, '\0'), LOG_DPB, "mkfs.fat",
         "\nInvalid BOOT record. Using DPB.", 512},
        {"floppy1024", fl, "", "", 0x0B, bytes16(1024), LOG_BOOT, "mkfs.fat", "", 1024},
        {"floppynoioctl", fl, "", "noioctl", -1, "", LOG_BOOT, "mkfs.fat", "", 512},
        {"floppynoioctlbad", fl, "", "noioctl", 0, "\x12", 16, "", "", 0},
        {"bigfloppy", hd, "-F 16", "floppy", -1, "", LOG_BOOT, "mkfs.fat", "", 512},
        {"notreadyfloppy", fl, "", "notready", -1, "", 2, "", "", 0},
        {"notreadyfixed", hd, "-F 16", "fixed,notready", -1, "", 2, "", "", 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        clean();
        std::string p = image(std::string("src") + r.name + ".img", r.bytes, r.args);
        if (r.at >= 0)
            vxpatch(p, r.at, r.patch);
        mount('A', p, r.opts);
        int res = diskio(LOG_DRIVE, 1, nullptr);
        EXPECT_EQ(res, r.result);
        if (res > 0) {
            EXPECT_EQ(lasterr.code, r.result);
            EXPECT_STREQ(lasterr.message, diskmsgs[r.result]);
            EXPECT_EQ(diskinfo.drive, 0);         // nothing taken over
            EXPECT_EQ(ioerror, 0) << "a drive that cannot be logged marks no sector bad";
            continue;
        }
        EXPECT_STREQ(diskinfo.oemname, r.oem);
        EXPECT_EQ(diskinfo.secsize, r.secsize);
        if (r.result == LOG_DPB && !diskinfo.removable) {
            EXPECT_EQ(diskinfo.freeclust, 0);
        }
        logreport(res);
        EXPECT_EQ(out, r.report);
    }
}

// A fixed disk whose boot record has a usable layout but no usable geometry (no heads,
// or no sectors per track) logs with the layout fsstat reads from it, and a made-up
// geometry in place of the field that is 0.
TEST(LoggingSession, UnusableGeometryKeepsTheLayout)
{
    // name, boot offset of the word set to 0
    struct row { const char *name; int at; };
    const row rows[] = {{"heads0", 0x1A}, {"tracksecs0", 0x18}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string p = image(std::string("geom") + r.name + ".img", 16u << 20, "-F 16");
        vxpatch(p, r.at, bytes16(0));
        std::string b = bootof(p);
        tsk t = fsstat(p);
        ASSERT_GT(t.rootsec, 0);
        ASSERT_GT(t.fatsecs, 0);
        uint16_t heads = r.at == 0x1A ? 16 : le16(b, 0x1A);
        uint16_t tracksecs = r.at == 0x18 ? 63 : le16(b, 0x18);
        vxsession s;
        s.args = {"--no-folder", "--drive", "C:=" + p};
        s.ini = "signon off\n";
        s.keys = "<BS>";
        vxresult res = vxrun(s);
        EXPECT_EQ(res.code, 4);
        for (const std::string &want : {
                 "Root Sector: " + std::to_string(t.rootsec),
                 "Data Sector: " + std::to_string(t.dirend),
                 "Sectors/FAT: " + std::to_string(t.fatsecs),
                 "Clusters: 2-" + std::to_string(t.maxclust),
                 "Heads: 0-" + std::to_string(heads - 1),
                 "Sectors: 1-" + std::to_string(tracksecs)})
            EXPECT_TRUE(loghas(res.log, want));
        EXPECT_FALSE(loghas(res.log, "Root Sector: 255"));
    }
}

// A failed free-space query leaves the critical error pending after the fallback.
TEST_F(Logging, CriticalErrorOfTheQueryStaysPending)
{
    installharderr();
    std::string p = image("crit.img", 1474560, "");
    vxpatch(p, 0x0D, std::string(1, '\0'));
    mount('A', p);
    EXPECT_EQ(diskio(LOG_DRIVE, 1, nullptr), LOG_DPB);
    EXPECT_EQ(diskinfo.clustsecs, 1);           // from the standard parameters
    EXPECT_EQ(lasterr.code, 7);
    EXPECT_STREQ(lasterr.label, "harderr");
    EXPECT_STREQ(lasterr.message, "Unknown media type");
}

TEST_F(Logging, FatWidthThreshold)
{
    // highest cluster, fatbits
    struct { uint16_t maxclust; int bits; } rows[] = {{4095, 12}, {4096, 16}};
    for (auto r : rows) {
        dos_reset();
        std::string p = image("w" + std::to_string(r.maxclust) + ".img", 4u << 20, "-F 16 -s 1 -R 1");
        std::string b = bootof(p);
        uint32_t data = le16(b, 0x0E) + 2u * le16(b, 0x16) + le16(b, 0x11) * 32u / 512;
        vxpatch(p, 0x13, bytes16((uint16_t)(data + r.maxclust - 1)));
        mount('C', p, "fixed");
        ASSERT_EQ(diskio(LOG_DRIVE, 3, nullptr), LOG_DPB);
        EXPECT_EQ(diskinfo.maxclust, r.maxclust);
        EXPECT_EQ(diskinfo.fatbits, r.bits);
    }
}

// Geometry the layout cannot be derived from is refused; nothing divides by zero.
struct bootimage {
    uint8_t b[42] = {0xEB, 0x3C, 0x90};
    void put(int off, uint32_t v, int n)
    {
        for (int i = 0; i < n; i++)
            b[off + i] = (uint8_t)(v >> 8 * i);
    }
    bootimage()     // the 1.44 MB floppy
    {
        put(0x0B, 512, 2);
        put(0x0D, 1, 1);
        put(0x0E, 1, 2);
        put(0x10, 2, 1);
        put(0x11, 224, 2);
        put(0x13, 2880, 2);
        put(0x16, 9, 2);
        put(0x18, 18, 2);
        put(0x1A, 2, 2);
    }
};

// Refused is only geometry that the layout would divide by zero with, or a cluster
// whose byte count does not fit 16 bits; the rest of a damaged boot record logs, its
// counts wrapping in 16 bits, so it can be looked at and repaired.
TEST(Geometry, RefusedOnlyWhatCannotBeComputed)
{
    struct patch { int off, n; uint32_t v; };
    // name, secsize, fields changed (offset, size, value), usable, highest cluster
    struct row { const char *name; uint16_t secsize; std::vector<patch> p; bool ok;
                 uint16_t maxclust; };
    const row rows[] = {
        {"standard", 512, {}, true, 2848},
        {"secsize0", 0, {}, false, 0},
        {"secsize16", 16, {}, false, 0},
        {"secsize48", 48, {}, false, 0},
        {"secsize32", 32, {}, true, 0},
        {"clustsecs0", 512, {{0x0D, 1, 0}}, false, 0},
        {"tracksecs0", 512, {{0x18, 2, 0}}, false, 0},
        {"heads0", 512, {{0x1A, 2, 0}}, false, 0},
        {"clust64k", 512, {{0x0D, 1, 128}}, false, 0},
        {"clust32k", 512, {{0x0D, 1, 64}}, true, 45},
        // no FAT sectors (a FAT32 boot record): the root follows the reserved sector
        {"fat32", 512, {{0x16, 2, 0}}, true, 2866},
        {"nodata", 512, {{0x13, 2, 33}}, true, 1},
        {"onecluster", 512, {{0x13, 2, 34}}, true, 2},
        // a drive smaller than its system area: the count wraps below zero
        {"tiny", 512, {{0x13, 2, 5}}, true, 0xFFE5},
        {"nosectors", 512, {{0x13, 2, 0}}, true, 0xFFE0},
        {"bigfat", 512, {{0x16, 2, 40000}}, true, 53938},
        // fields at their largest: the system area's end wraps in 16 bits
        {"fat65535", 512, {{0x16, 2, 65535}}, true, 2868},
        {"reserved65535", 512, {{0x0E, 2, 65535}}, true, 2850},
        {"fat65535all", 512, {{0x16, 2, 65535}, {0x0E, 2, 65535}, {0x10, 1, 255}, {0x11, 2, 65535}}, true, 64577},
        {"maxclusters", 512, {{0x13, 2, 0}, {0x20, 4, 33 + 0xFFF5}}, true, 0xFFF6},
        // more clusters than 16 bits number: the low 16 bits
        {"toomany", 512, {{0x13, 2, 0}, {0x20, 4, 33 + 0xFFF6}}, true, 0xFFF7},
        {"wrapstozero", 512, {{0x13, 2, 0}, {0x20, 4, 33 + 0xFFFF}}, true, 0},
        {"huge", 512, {{0x13, 2, 0}, {0x20, 4, 0xFFFFFFFF}}, true, 0xFFDF},
        // no reserved sector, no FAT copy, no root: the last root sector wraps to 0xFFFF
        {"nosystemarea", 512, {{0x0E, 2, 0}, {0x10, 1, 0}, {0x11, 2, 0}}, true, 2881},
        {"noreserved", 512, {{0x0E, 2, 0}}, true, 2849},
    };
    for (const row &r : rows) {
        bootimage img;
        for (const patch &p : r.p)
            img.put(p.off, p.v, p.n);
        drivemodel m{};
        m.secsize = r.secsize;
        EXPECT_EQ(derivelayout(m, img.b), r.ok) << r.name;
        if (r.ok && r.secsize == 512) {
            EXPECT_EQ(m.maxclust, r.maxclust) << r.name;
        }
    }
}

// The highest track: whole cylinders of the physical disk up to the drive's end, and 0
// for a drive that lies inside its first cylinder.
TEST(Geometry, HighestTrack)
{
    // sectors, hidden, sectors per track, heads, maxtrack
    struct { uint32_t n; uint16_t hidden, tracksecs, heads, maxtrack; } rows[] = {
        {2880, 0, 18, 2, 79}, {8192, 0, 63, 255, 0}, {8192, 63, 63, 255, 0},
        {16002, 63, 63, 255, 0}, {16003, 63, 63, 255, 0}, {40000, 63, 63, 255, 1},
    };
    for (auto r : rows) {
        bootimage img;
        img.put(0x13, r.n, 2);
        img.put(0x1C, r.hidden, 2);
        img.put(0x18, r.tracksecs, 2);
        img.put(0x1A, r.heads, 2);
        drivemodel m{};
        m.secsize = 512;
        ASSERT_TRUE(derivelayout(m, img.b)) << r.n;
        EXPECT_EQ(m.maxtrack, r.maxtrack) << r.n << " " << r.hidden;
    }
}

} // namespace
