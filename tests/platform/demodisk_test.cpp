// The embedded demo disk: a sound FAT12 floppy that the real tools read as built.
#include "platform/demo/demodisk.h"
#include "platform/dos.h"
#include "platform/fatfs/fatbuild.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/session.h"
#include "support/tsk.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Mounts the demo disk as A: and writes its image to a host file, so that fsck.fat, mtools and the
// other disk tools can judge the same bytes the drive serves. The file is a snapshot taken before
// each test body: a later write to the drive shows up only after another drive_writeout.
struct DemoTest : vxmachine {
    std::string img;
    const std::string mt = "MTOOLS_SKIP_CHECK=1 ";
    void SetUp() override {
        vxmachine::SetUp();
        img = dir + "/demo.img";
        ASSERT_EQ(drive_mount_demo('A', err, sizeof err), 0) << err;
        ASSERT_EQ(drive_writeout('A', img.c_str()), 0);
    }
};

TEST_F(DemoTest, PassesFsckAndListsAsBuilt) {
    EXPECT_EQ(readall(img).size(), 1474560u);
    // The exit status is echoed into the output because runout hands back text; -n keeps fsck.fat
    // from changing the image.
    std::string fsck = runout("fsck.fat -n " + img + " 2>&1; echo rc=$?");
    EXPECT_NE(fsck.find("rc=0"), std::string::npos) << fsck;
    std::string dirs = runout(mt + "mdir -i " + img + " -/ :: 2>&1");
    for (const char *want : {"Volume in drive : is VORBIX DEMO", "README   TXT", "TREASURE TXT",
                             "FRAGMENT TXT", "HELLO    TXT", "DOCS         <DIR>",
                             "Directory for ::/DOCS/LETTERS", "LETTER1  TXT", "NUMBERS  BIN"})
        EXPECT_NE(dirs.find(want), std::string::npos) << want << "\n" << dirs;
    EXPECT_EQ(dirs.find("OLDPLAN"), std::string::npos);
    std::string treasure = runout(mt + "mtype -i " + img + " ::TREASURE.TXT");
    EXPECT_NE(treasure.find("buried ten paces east"), std::string::npos) << treasure;
    std::string frag = runout(mt + "mtype -i " + img + " ::FRAGMENT.TXT");
    EXPECT_NE(frag.find("line 01:"), std::string::npos);
    EXPECT_NE(frag.find("line 40:"), std::string::npos);
    // At 512 bytes a cluster this file takes five clusters, so the right length means its chain
    // was followed to the end.
    EXPECT_EQ(frag.size(), 2320u);
    std::string numbers = runout(mt + "mtype -i " + img + " ::DATA/NUMBERS.BIN");
    ASSERT_EQ(numbers.size(), 2048u);
    // Each byte holds the low eight bits of its offset, so the pattern starts again every 256
    // bytes.
    for (int i = 0; i < 2048; i++) ASSERT_EQ((uint8_t)numbers[i], (uint8_t)i) << i;
}

TEST_F(DemoTest, DeletedAndFragmentedFiles) {
    // The deleted entry is there, and its text is still in the data area.
    bool deleted = false;
    // Deletion overwrites the first character of the name in the directory entry, and the lister
    // puts an underscore in its place.
    for (const tskname &n : vxfls(img, "-d"))
        deleted |= n.deleted && n.name == "_LDPLAN.TXT";
    EXPECT_TRUE(deleted);
    EXPECT_NE(readall(img).find("Old plan (deleted)"), std::string::npos);
    // Some chain jumps over clusters: fsstat shows a run that continues elsewhere.
    tskfs t = vxfsstat(img);
    bool jump = false;
    // A negative next continues nowhere and is passed over. A run ending at 40 with next 41 is no
    // jump; with next 45 it is.
    for (const tskrun &r : t.runs)
        jump |= r.next >= 0 && r.next != r.last + 1;
    EXPECT_TRUE(jump) << t.text;
}

TEST_F(DemoTest, BootRecordAndDriveServices) {
    std::string b = readbytes(img, 0, 512);
    EXPECT_EQ((uint8_t)b[0], 0xEB);
    EXPECT_EQ((uint8_t)b[2], 0x90);
    EXPECT_EQ(b.substr(3, 8), demo_oem);
    // A short jump counts from the end of its own two bytes: a displacement of 0x3C lands on 0x3E,
    // the first byte after the extended BPB.
    size_t target = 2 + (uint8_t)b[1];
    EXPECT_GE(target, 0x3Eu);                              // past the extended BPB
    EXPECT_EQ((uint8_t)b[target], 0xFA);                   // code is there
    EXPECT_EQ(b.substr(0x2B, 11), "VORBIX DEMO");
    EXPECT_EQ((uint8_t)b[510], 0x55);
    EXPECT_EQ((uint8_t)b[511], 0xAA);

    char name[64];
    // Drive numbering differs between the calls: the name and the absolute disk services count A:
    // as 0, free space and the ioctl count it as 1.
    ASSERT_EQ(dos_drivename(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "demo disk (in memory)");
    uint16_t avail, bps, total;
    EXPECT_EQ(dos_freespace(1, &avail, &bps, &total), 1);
    EXPECT_EQ(bps, 512);
    // 2880 sectors less 1 boot sector, 18 for two FATs and 14 for the root directory leave 2847
    // clusters of one sector.
    EXPECT_EQ(total, 2847);
    std::string fsck = runout("fsck.fat -n " + img);
    // fsck.fat prints used clusters over all clusters, so the used count is the total less what
    // the drive reports as free.
    EXPECT_NE(fsck.find(std::to_string(2847 - avail) + "/2847 clusters"), std::string::npos) << fsck;
    int removable = 0;
    ASSERT_EQ(dos_ioctl_removable(1, &removable), 0);
    EXPECT_EQ(removable, 1);

    // Writes change the disk in memory only.
    std::vector<uint8_t> buf(512, 0x42);
    uint8_t al;
    // Sector 2000 lies in the data area, which starts at sector 33, so the FATs and the root
    // directory stay intact.
    ASSERT_EQ(dos_abswrite(0, 1, 2000, buf.data(), &al), 0);
    std::vector<uint8_t> back(512);
    ASSERT_EQ(dos_absread(0, 1, 2000, back.data(), &al), 0);
    EXPECT_EQ(back, buf);
    ASSERT_EQ(drive_writeout('A', (dir + "/after.img").c_str()), 0);
    EXPECT_EQ(readbytes(dir + "/after.img", 2000 * 512, 512), std::string(512, '\x42'));
}

// The builder under the demo disk, on other layouts: directories that outgrow a
// cluster, files on chosen clusters, deletion; fsck.fat and mtools must agree.
TEST(FatBuild, OtherLayoutsAreSound) {
    struct row { uint16_t secsize; uint8_t spc; uint16_t res; uint8_t nfats; uint16_t root; uint32_t bytes;
                 bool fat32 = false; };
    const row rows[] = {
        // secsize spc res fats root bytes fat32
        {512, 2, 1, 2, 112, 737280},
        {512, 4, 1, 2, 512, 16u << 20},
        {2048, 1, 4, 1, 256, 24u << 20},
        {4096, 1, 2, 2, 512, 64u << 20},
        {512, 1, 32, 2, 0, 64u << 20, true},
        {4096, 1, 8, 2, 0, 300u << 20, true},
    };
    std::string dir = vxtempdir();
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.secsize) + " " + std::to_string(r.bytes));
        fatlayout l;
        l.secsize = r.secsize; l.spc = r.spc; l.res = r.res; l.nfats = r.nfats; l.rootents = r.root;
        l.nsectors = r.bytes / r.secsize;
        // Anything larger than a 2.88 MB floppy gets the fixed disk media byte.
        l.media = r.bytes > 2949120 ? 0xF8 : 0xF9;
        l.spt = 32; l.heads = 4;
        // The FATs' own sectors are not subtracted, so this count is high and a FAT sized from it
        // has room to spare. First row: (1440 - 1 - 7) / 2 = 716 clusters, and 718 entries of 1.5
        // bytes fill 3 sectors.
        uint32_t clusters = (l.nsectors - r.res - r.root * 32 / r.secsize) / r.spc;
        // From 4085 clusters on, a volume is FAT16. The count is an estimate, so a new row should
        // stay well clear of that limit.
        bool fat16 = clusters >= 4085;
        l.fatsecs = (uint16_t)(((clusters + 2) * (fat16 ? 4 : 3) / 2 + r.secsize - 1) / r.secsize);
        if (r.fat32) {                  // a FAT with room for every cluster it could leave
            // A zero in the 16-bit field tells readers of the BPB to take the FAT size from the
            // 32-bit one.
            l.fatsecs = 0;
            l.fatsecs32 = ((clusters + 2) * 4 + r.secsize - 1) / r.secsize;
        }
        std::vector<uint8_t> img;
        // The calls below change img through this volume, so img must outlive it.
        fbvol v;
        fbtime t = fb_time(2001, 2, 3, 4, 5, 6);
        ASSERT_EQ(fb_format(img, l, "TESTOEM", "LAYOUT", 1234, &v), FE_OK);
        EXPECT_EQ(v.fatbits, r.fat32 ? 32 : fat16 ? 16 : 12);
        ASSERT_EQ(fb_mkdir(v, "D1", t), FE_OK);
        ASSERT_EQ(fb_mkdir(v, "D1\\D2", t), FE_OK);
        EXPECT_EQ(fb_mkdir(v, "D1", t), FE_EXISTS);
        EXPECT_EQ(fb_mkdir(v, "NONE\\X", t), FE_NOPATH);
        EXPECT_EQ(fb_writefile(v, "BAD NAME.TXT", "x", 1, t), FE_NOPATH);
        // Three full clusters and 17 bytes need a fourth cluster, which is why cl below lists
        // four.
        std::string text(3 * r.secsize * r.spc + 17, 'q');
        // With . and .. the directory has 152 entries, while the largest cluster here, 4096 bytes,
        // holds 128.
        for (int i = 0; i < 150; i++) {                   // more entries than one cluster holds
            char name[32];
            snprintf(name, sizeof name, "D1\\D2\\F%03d.TXT", i);
            ASSERT_EQ(fb_writefile(v, name, text.data(), (uint32_t)(i % 3 ? 10 : text.size()), t), FE_OK) << name;
        }
        // Starting ten past the next free cluster leaves a gap, and the order of cl makes the
        // chain run backwards as well as forwards.
        uint32_t b = v.nextfree + 10;
        const uint32_t cl[] = {b + 3, b, b + 7, b + 1};
        ASSERT_EQ(fb_writefile(v, "JUMPY.BIN", text.data(), (uint32_t)text.size(), t, cl), FE_OK);
        EXPECT_EQ(fb_writefile(v, "CLASH.BIN", "x", 1, t, cl), FE_FULL);   // clusters in use
        ASSERT_EQ(fb_delete(v, "D1\\D2\\F001.TXT"), FE_OK);
        EXPECT_EQ(fb_delete(v, "D1\\D2\\F001.TXT"), FE_NOFILE);
        std::string path = dir + "/layout.img";
        vxwritefile(path, std::string((char *)img.data(), img.size()));
        std::string fsck = runout("fsck.fat -n " + path + " 2>&1; echo rc=$?");
        EXPECT_NE(fsck.find("rc=0"), std::string::npos) << fsck;
        EXPECT_EQ(fsck.find("Free cluster summary"), std::string::npos) << fsck;   // FAT32's FSInfo
        EXPECT_EQ(fsck.find("differences"), std::string::npos) << fsck;            // and backup
        std::string listing = runout("MTOOLS_SKIP_CHECK=1 mdir -i " + path + " -b -/ :: 2>&1");
        // F149 was added last, so listing it means mdir followed the directory past its first
        // cluster.
        EXPECT_NE(listing.find("::/D1/D2/F149.TXT"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("F001.TXT"), std::string::npos);
        std::string jumpy = runout("MTOOLS_SKIP_CHECK=1 mtype -i " + path + " ::JUMPY.BIN");
        EXPECT_EQ(jumpy, text);
    }
}

}  // namespace

namespace {

// A directory whose chain leads back to itself: looking for a free slot in it ends
// with an error instead of going round for ever.
TEST(FatBuild, FreeSlotInALoopingDirectoryEnds) {
    fatlayout l;                                          // the 1.44 MB floppy
    std::vector<uint8_t> img;
    fbvol v;
    fbtime t = fb_time(2003, 4, 5, 6, 7, 8);
    ASSERT_EQ(fb_format(img, l, "TESTOEM", nullptr, 1, &v), FE_OK);
    ASSERT_EQ(fb_mkdir(v, "LOOP", t), FE_OK);
    // A 512-byte cluster holds 16 entries of 32 bytes. The files are empty, so they use up entries
    // but no clusters.
    for (int i = 0; i < 14; i++) {                        // with . and .. its cluster is full
        std::string name = "LOOP\\F" + std::to_string(i) + ".TXT";
        ASSERT_EQ(fb_writefile(v, name.c_str(), "", 0, t), FE_OK) << name;
    }
    // The volume was formatted without a label, so LOOP should be the first root entry; the check
    // guards the cluster number read from it next.
    const uint8_t *root = img.data() + v.rootsec * 512;
    ASSERT_EQ(std::string((const char *)root, 11), "LOOP       ");
    uint32_t c = root[26] | root[27] << 8;
    for (uint32_t copy = 0; copy < 2; copy++) {           // FAT12 entry c := c, both copies
        // Two FAT12 entries share three bytes, so entry c starts at byte c * 3 / 2. For c = 2 that
        // is byte 3 and the low 12 bits of the word; for c = 3 it is byte 4 and the high 12 bits.
        // The remaining four bits belong to the neighbour and are kept.
        uint8_t *e = img.data() + (1 + copy * 9) * 512 + c * 3 / 2;
        uint16_t w = (uint16_t)(e[0] | e[1] << 8);
        w = c & 1 ? (uint16_t)((w & 0x000F) | c << 4) : (uint16_t)((w & 0xF000) | c);
        e[0] = (uint8_t)w;
        e[1] = (uint8_t)(w >> 8);
    }
    // Both calls need a new entry in the full directory, so each must search along the chain that
    // now returns to its own start.
    EXPECT_EQ(fb_writefile(v, "LOOP\\MORE.TXT", "x", 1, t), FE_DATA);
    EXPECT_EQ(fb_mkdir(v, "LOOP\\SUB", t), FE_DATA);
}

}  // namespace
