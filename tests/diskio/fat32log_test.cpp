// Logging FAT32 drives on the DOS 7.1 machine: the model's FAT32 fields against the boot
// record and fsstat, and every sector read and written through the extended call equal to
// the image's own bytes.
#include "fixture.h"
#include "diskio/ondisk.h"
#include "display/display.h"
#include "platform/dos.h"
#include <cstring>
#include <sstream>

using namespace dtest;

namespace {

struct Fat32Log : Disk {};

// A 64 MB FAT32 image with long names, nested directories and dates after 2000.
vximage filled(const std::string &mkfs, uint64_t bytes = 64u << 20)
{
    vximage plan;
    plan.bytes = bytes;
    plan.mkfs = mkfs;
    plan.files = {
        {"A directory with a long name/inner folder/Quarterly report 2021.txt",
         vxpattern(9000, 1), "", "2021-03-04 05:06:07"},
        {"A directory with a long name/short.txt", "short\n", "", "2004-02-29 23:59:58"},
        {"Photos from the summer of 2019.dat", vxpattern(70000, 2), "", "2019-08-01 12:00:00"},
        {"README.TXT", "read me\n", "", "2030-12-31 10:00:00"},
    };
    return plan;
}

std::string sectorbytes(const std::string &img, uint32_t sec, uint16_t size)
{
    return readbytes(img, (uint64_t)sec * size, size);
}

TEST_F(Fat32Log, ModelAndSectorsEqualTheImage)
{
    // name, mkfs.fat arguments, bytes, mount options, result
    struct row { const char *name; const char *mkfs; uint64_t bytes; const char *opts; int result; };
    const row rows[] = {
        {"f32", "-F 32", 64u << 20, "", LOG_DPB},
        {"f32s4096", "-F 32 -S 4096 -s 1", 1u << 30, "", LOG_DPB},
        // Without device parameters the extended DPB measures the drive.
        {"f32noioctl", "-F 32 -s 1", 64u << 20, "noioctl", LOG_BOOT},
        {"f32floppy", "-F 32 -s 1", 64u << 20, "floppy", LOG_BOOT},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        clean();
        std::string img = vxmkimage(tmp(), std::string(r.name) + ".img", filled(r.mkfs, r.bytes));
        ASSERT_FALSE(img.empty());
        mount('C', img, r.opts);
        ASSERT_EQ(first(3), r.result) << lasterr.code;
        const drivemodel &m = diskinfo;
        std::string b = bootof(img);
        tskfs t = vxfsstat(img);
        ASSERT_EQ(t.type, "FAT32");
        EXPECT_EQ(m.extio, 1);
        EXPECT_EQ(m.fatbits, 32);
        EXPECT_EQ(m.secsize, le16(b, BPB_SECSIZE));
        EXPECT_EQ(m.rootents, 0);
        EXPECT_EQ(m.rootsecs, 0);
        EXPECT_EQ(m.fatsecs, le32(b, BPB_FATSECS32));
        EXPECT_EQ((long)m.fatsecs, t.fatend - t.fatsec + 1);
        EXPECT_EQ(m.rootclust, le32(b, BPB_ROOTCLUST));
        EXPECT_EQ(m.fsinfosec, le16(b, BPB_FSINFO));
        EXPECT_EQ(m.backupsec, le16(b, BPB_BACKUP));
        EXPECT_EQ((long)m.rootsec, t.rootsec);
        EXPECT_EQ((long)m.dirend + 1, t.datasec);
        EXPECT_EQ((long)m.maxclust, t.maxclust);
        EXPECT_EQ(m.nsectors, le32(b, BPB_TOTAL32));
        EXPECT_STREQ(m.oemname, "mkfs.fat");
        if (r.result == LOG_BOOT) {
            EXPECT_EQ((long)m.freeclust, t.freeclusters());
        }

        widelayout l;
        layoutof(m, &l);
        EXPECT_EQ(l.fatbits, 32);
        EXPECT_EQ(l.rootsecs, 0u);
        EXPECT_EQ(l.rootclust, m.rootclust);
        EXPECT_EQ((long)l.datasec, t.datasec);
        EXPECT_EQ((long)l.rootsec, t.rootsec);
        EXPECT_EQ((long)l.clusters, t.maxclust - 1);

        // The boot record, FSInfo, its backup, both FATs' edges, the root, a file's data
        // sector past the first 65536, the last sector.
        long deep = vxtsksector(img, "Photos from the summer of 2019.dat");
        ASSERT_GT(deep, 0);
        const uint32_t secs[] = {0, m.fsinfosec, m.backupsec, m.ressecs, m.ressecs + m.fatsecs - 1,
                                 m.ressecs + m.fatsecs, m.rootsec, (uint32_t)deep, (uint32_t)deep + 3,
                                 m.nsectors - 1};
        for (uint32_t s : secs) {
            ASSERT_EQ(diskio(SET_SECTOR, (int32_t)s, secbuf), 0) << s;
            EXPECT_EQ(std::string((char *)secbuf, m.secsize), sectorbytes(img, s, m.secsize)) << s;
        }
        EXPECT_EQ(diskio(SET_SECTOR, (int32_t)m.nsectors, secbuf), DE_BOUNDS);
    }
}

// A write goes through the extended call to that sector alone.
TEST_F(Fat32Log, WriteChangesOneSector)
{
    std::string img = vxmkimage(tmp(), "f32w.img", filled("-F 32"));
    ASSERT_FALSE(img.empty());
    std::string before = readall(img);
    mount('C', img);
    ASSERT_EQ(first(3), LOG_DPB);
    uint32_t s = (uint32_t)vxtsksector(img, "README.TXT");
    ASSERT_EQ(diskio(SET_SECTOR, (int32_t)s, secbuf), 0);
    std::string pat = vxpattern(512, 7);
    memcpy(secbuf, pat.data(), 512);
    ASSERT_EQ(diskio(WRITE_SECTOR, -1, secbuf), 0);
    // A FAT sector is written as one (the kind of data is FAT's).
    ASSERT_EQ(diskio(SET_SECTOR, diskinfo.ressecs, secbuf), 0);
    ASSERT_EQ(diskio(WRITE_SECTOR, -1, secbuf), 0);
    dos_reset();
    std::string after = readall(img);
    ASSERT_EQ(after.size(), before.size());
    std::string expect = before;
    expect.replace((size_t)s * 512, 512, pat);
    EXPECT_TRUE(after == expect) << "bytes outside sector " << s << " changed";
}

// A FAT16 drive on the same DOS 7.1 machine keeps its classic model and INT 25h.
TEST_F(Fat32Log, Fat16BesideFat32StaysClassic)
{
    std::string f32 = vxmkimage(tmp(), "beside32.img", filled("-F 32"));
    std::string f16 = image("beside16.img", 64u << 20, "-F 16");
    mount('C', f32);
    mount('D', f16);
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    ASSERT_EQ(major * 100 + minor, 710);
    ASSERT_EQ(first(4), LOG_DPB);
    tskfs t = vxfsstat(f16);
    EXPECT_EQ(diskinfo.extio, 0);
    EXPECT_EQ(diskinfo.fatbits, 16);
    EXPECT_EQ(diskinfo.rootclust, 0u);
    EXPECT_EQ((long)diskinfo.rootsec, t.rootsec);
    EXPECT_EQ((long)diskinfo.maxclust, t.maxclust);
    EXPECT_EQ(diskinfo.bigdisk, 1);
    ASSERT_EQ(diskio(SET_SECTOR, (int32_t)diskinfo.rootsec, secbuf), 0);
    EXPECT_EQ(std::string((char *)secbuf, 512), sectorbytes(f16, diskinfo.rootsec, 512));
    // and the FAT32 drive logged after it is FAT32 again
    ASSERT_EQ(diskio(LOG_DRIVE, 3, nullptr), LOG_DPB);
    EXPECT_EQ(diskinfo.fatbits, 32);
    EXPECT_EQ(diskinfo.extio, 1);
}

}  // namespace

namespace {

// The statistics give the layout fsstat gives, FAT32's own block included.
TEST_F(Fat32Log, StatisticsGiveFsstatsLayout)
{
    for (const char *mkfs : {"-F 32", "-F 32 -s 8 -R 16 -b 3"}) {
        SCOPED_TRACE(mkfs);
        clean();
        std::string img = vxmkimage(tmp(), "stats.img", filled(mkfs, 300u << 20));
        ASSERT_FALSE(img.empty());
        mount('C', img);
        ASSERT_EQ(first(3), LOG_DPB);
        tskfs t = vxfsstat(img);
        out.clear();
        cprint = capprint;
        cputc = [](int c) {
            out += (char)c;
            return c;
        };
        showstats("C:\\", 65024);
        auto has = [&](const std::string &cell) {
            EXPECT_NE(out.find(cell), std::string::npos) << cell << "\n" << out << t.text;
        };
        has("Root Sector: " + std::to_string(t.rootsec) + "\n");
        has("Data Sector: " + std::to_string(t.datasec - 1) + "\n");
        has("Sectors: 0-" + std::to_string(t.lastsec) + "\t");
        has("Reserved Sectors: " + std::to_string(t.fatsec) + "\n");
        has("Clusters: 2-" + std::to_string(t.maxclust) + "\t");
        has("Cluster Size: " + std::to_string(t.clustsize) + "\t");
        has("Sectors/FAT: " + std::to_string(t.fatend - t.fatsec + 1) + "\t");
        has("\n File System: FAT32\t  Root Cluster: " + vxfield(t.text, "Root Directory: ") +
            "\t  FSInfo Sector: " + vxfield(t.text, "** FS Info Sector: ") +
            "\n Backup Boot: " + vxfield(t.text, "** Backup Boot Sector: "));
    }
}

}  // namespace

namespace {

// The boot record's FAT32 fields after the classic ones, as the record holds them; the
// classic lines alone for a sector without FAT32's form.
TEST_F(Fat32Log, BootRecordViewDecodesTheFat32Fields)
{
    std::string img = image("boot32.img", 64u << 20, "-F 32 -b 4 -R 40");
    mount('C', img);
    ASSERT_EQ(first(3), LOG_DPB);
    ASSERT_EQ(diskio(SET_SECTOR, 0, secbuf), 0);
    std::string b = bootof(img);
    out.clear();
    cprint = capprint;
    cputc = [](int c) {
        out += (char)c;
        return c;
    };
    showboot(secbuf);
    char want[400];
    snprintf(want, sizeof want,
             "number of logical sectors:           00020000\n"
             "sectors per FAT (32-bit):            %08X\n"
             "active FAT and mirroring flags:      0000\n"
             "file system version:                 0000\n"
             "root directory cluster:              00000002\n"
             "FSInfo sector:                       0001\n"
             "backup boot sector:                  0004\n",
             (unsigned)le32(b, 36));
    EXPECT_NE(out.find(want), std::string::npos) << out;
    EXPECT_NE(out.find("reserved sectors:                    0028\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - std::strlen(want)), want);
    out.clear();
    ASSERT_EQ(diskio(SET_SECTOR, (int32_t)diskinfo.rootsec, secbuf), 0);
    showboot(secbuf);
    EXPECT_EQ(out.find("sectors per FAT (32-bit)"), std::string::npos) << out;
}

}  // namespace

namespace {

// The status line over FAT32's areas: the reserved sectors, both FATs with their width,
// the root chain's sectors with their place in it, a cluster past 16 bits.
TEST_F(Fat32Log, StatusLinePlacesEveryArea)
{
    std::string img = vxmkimage(tmp(), "status32.img", filled("-F 32 -s 2", 128u << 20));
    ASSERT_FALSE(img.empty());
    // the root takes a second cluster
    ASSERT_EQ(vxsh("export MTOOLS_SKIP_CHECK=1; for i in $(seq 1 20); do echo x | mcopy -i '" + img +
                   "' - \"::a rather long name for entry $i\"; done"), 0);
    mount('C', img);
    ASSERT_EQ(first(3), LOG_DPB);
    setvalue("logical", 1);
    const drivemodel &m = diskinfo;
    uint32_t f = m.fatsecs, root2 = 0;
    tskfs t = vxfsstat(img);
    std::istringstream ss(vxshout("istat '" + img + "' 2 | sed '1,/^Sectors:/d'"));
    std::vector<long> rootsecs;
    for (long s; ss >> s;) rootsecs.push_back(s);
    ASSERT_GE(rootsecs.size(), 4u) << "the root has two clusters of two sectors or more";
    std::string n = std::to_string(rootsecs.size());
    root2 = (uint32_t)rootsecs.back() - 1;      // the first sector of the root's last cluster
    uint32_t c2 = (root2 - m.dirend - 1) / 2 + 2;
    struct row { uint32_t sec; std::string text; };
    const row rows[] = {
        {0, "\nSector 0  BOOT 1:32"},
        {31, "\nSector 31  BOOT 32:32"},
        {32, "\nSector 32  FAT 1 1:" + std::to_string(f) + " 32-BIT"},
        {32 + f, "\nSector " + std::to_string(32 + f) + "  FAT 2 1:" + std::to_string(f) + " 32-BIT"},
        {m.dirend, "\nSector " + std::to_string(m.dirend) + "  FAT 2 " + std::to_string(f) + ":" +
                       std::to_string(f) + " 32-BIT"},
        {(uint32_t)t.rootsec, "\nSector " + std::to_string(t.rootsec) + ", Cluster 2:1  ROOT 1:" + n},
        {root2 + 1, "\nSector " + std::to_string(root2 + 1) + ", Cluster " + std::to_string(c2) + ":2  ROOT " +
                        n + ":" + n},
        {m.dirend + 1 + 2 * 70000, "\nSector " + std::to_string(m.dirend + 1 + 2 * 70000) + ", Cluster 70002:1"},
    };
    cprint = capprint;
    for (const row &r : rows) {
        out.clear();
        sector = r.sec;
        statusline();
        EXPECT_EQ(out, r.text);
    }
}

}  // namespace

namespace {

// A boot record that claims a data area beyond what its FAT describes: the highest
// cluster is the FAT's last, as fsck and the DOS driver take it.
TEST_F(Fat32Log, HighestClusterIsTheFatsLast)
{
    std::string img = image("claims.img", 64u << 20, "-F 32");
    vxpatch(img, BPB_TOTAL32, std::string(4, '\xff'));
    mount('C', img);
    ASSERT_EQ(first(3), LOG_DPB);
    EXPECT_EQ(diskinfo.maxclust, diskinfo.fatsecs * 128 - 1);
    EXPECT_EQ(diskinfo.nsectors, 0xFFFFFFFFu);
    uint8_t x[63];
    ASSERT_EQ(dos_getextdpb(3, x, sizeof x), 0);
    EXPECT_EQ(diskinfo.maxclust, le32(x + 2 + 0x2D)) << "the extended DPB's highest cluster";
}

}  // namespace
