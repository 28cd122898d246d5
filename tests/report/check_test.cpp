// --check on images made by mkfs.fat and mtools: clean ones report nothing, and each
// damaged one of the table is reported with its cause, wherever fsck.fat -n calls it
// damaged (and a few it lets pass).
#include "fixture.h"

namespace {

using namespace rtest;
using itest::le;

// The floppy every row damages: A.TXT on clusters 2-4, B.TXT on 5-10, SUB on 11 holding
// C.TXT (12-14) and INNER (15). The root's entries: the label, A, B, SUB.
enum : uint32_t { ROOT = 19 * 512, ENTRY_A = ROOT + 32, ENTRY_SUB = ROOT + 96 };
// Byte offset in the image, so a directory entry in the cluster is reached by adding a multiple of
// 32, and a field of it by adding the field's place.
inline uint32_t clusterat(uint16_t c) { return itest::floppyclust(c); }

// Made on the first call and reused for the rest of the run. It has to stay undamaged, so tests
// patch a copy from copyof() and never this file.
std::string baseimage()
{
    static std::string dir = vxtempdir();
    static std::string img;
    if (img.empty()) {
        img = vxmkfat(dir, "base.img", 1474560, "-n BASE");
        // The order of the copies fixes the cluster numbers the table relies on. With 512-byte
        // clusters, 1500 bytes take 3 clusters (2-4) and 2600 bytes take 6 (5-10), as five hold
        // only 2560; SUB then gets 11, its C.TXT 12-14 and INNER 15.
        itest::mt(img, "cd '" + dir + "'; head -c 1500 /dev/zero | tr '\\0' a > a; "
                       "head -c 2600 /dev/zero | tr '\\0' b > b; mcopy -i \"$I\" a ::A.TXT; "
                       "mcopy -i \"$I\" b ::B.TXT; mmd -i \"$I\" ::SUB; mcopy -i \"$I\" a ::SUB/C.TXT; "
                       "mmd -i \"$I\" ::SUB/INNER");
    }
    return img;
}

// The paths stand between single quotes in a shell command, so neither may contain a single quote.
std::string copyof(const std::string &img, const std::string &name)
{
    std::string to = vxtempdir() + "/" + name;
    vxsh("cp '" + img + "' '" + to + "'");
    return to;
}

// A directory entry of 32 bytes: name (11), attribute, start cluster, size.
std::string direntry(const char *name11, uint8_t attr, uint16_t start, uint32_t size)
{
    // Exactly 11 bytes are read whatever the literal's length, so a short name must be padded with
    // blanks, as "SELF" is with seven.
    std::string e(name11, 11);
    e += (char)attr;
    // Zeros for bytes 12 to 25, which puts the start cluster at 26 and the size at 28: 11 + 1 + 14
    // + 2 + 4 = 32 bytes.
    e += std::string(14, '\0');
    e += le(start, 2) + le(size, 4);
    return e;
}

struct damage {
    const char *what;
    // Patches the image in place. A plain function pointer, so the table's lambdas can capture
    // nothing.
    void (*make)(const std::string &img);
    // Checked both ways: a row with false fails if fsck.fat does complain.
    bool fsckdamaged;           // fsck.fat -n calls it damaged
    // kind and field must equal their columns in full; why need only occur within the record's
    // text.
    const char *kind, *field, *why;   // a record that must be there (why: part of it)
};

// Chain damage goes into both FAT copies, or the copies would differ as well; the row about
// differing copies changes just one. Sizes are chosen against 512-byte clusters: 5596 bytes need
// 11, while A.TXT has 3. The chain through the last entries runs 2, 3, 4, 2847, 2848, so 5
// clusters for 1500 bytes that need 3. SELF goes at byte 128 of SUB, after ".", "..", C.TXT and
// INNER; LOOP at 64 of the empty INNER, after its two dot entries. SUB's ".." should hold 0
// because its parent is the root.
const damage damages[] = {
    // what                      the damage                                       fsck  kind     field                  why
    {"chain loops", [](const std::string &i) { fat12(i, 2, {{4, 2}}); },            true, "chain", "next cluster", "loops back to cluster 2"},
    {"chain leaves the disk", [](const std::string &i) { fat12(i, 2, {{4, 0xF00}}); }, true, "chain", "next cluster", "leaves the data area: its clusters are 2..2848"},
    {"chain into a free cluster", [](const std::string &i) { fat12(i, 2, {{4, 20}}); }, true, "chain", "next cluster", "runs into cluster 20, which is free"},
    {"chain into a bad cluster", [](const std::string &i) { fat12(i, 2, {{20, 0xFF7}, {4, 20}}); }, true, "chain", "next cluster", "which is marked bad"},
    {"two files on one cluster", [](const std::string &i) { fat12(i, 2, {{4, 5}}); }, true, "cross", "owners", "in two chains"},
    {"FAT copies differ", [](const std::string &i) { fat12(i, 1, {{3, 0}}); },      true, "fat", "FAT 1, FAT 2", "the FAT copies differ"},
    {"lost chain", [](const std::string &i) { fat12(i, 2, {{30, 0xFFF}}); },        true, "lost", "clusters", "a chain of 1 cluster from cluster 30"},
    {"start cluster 1", [](const std::string &i) { vxpatch(i, ENTRY_A + 26, le(1, 2)); }, true, "entry", "start cluster", "names no cluster"},
    {"start cluster above maxclust", [](const std::string &i) { vxpatch(i, ENTRY_A + 26, le(0x1000, 2)); }, true, "entry", "start cluster", "names no cluster: the clusters are 2..2848"},
    {"size longer than the chain", [](const std::string &i) { vxpatch(i, ENTRY_A + 28, le(5596, 4)); }, true, "entry", "size", "needs 11 clusters, the chain has 3"},
    {"size without a cluster", [](const std::string &i) { vxpatch(i, ENTRY_A + 26, le(0, 2)); }, true, "entry", "size", "a size, but no cluster"},
    {"directory that contains itself", [](const std::string &i) { vxpatch(i, clusterat(11) + 128, direntry("SELF       ", 0x10, 11, 0)); }, true, "entry", "start cluster", "belongs to \\SUB: it is not read again"},
    {"directory that contains an ancestor", [](const std::string &i) { vxpatch(i, clusterat(15) + 64, direntry("LOOP       ", 0x10, 11, 0)); }, true, "entry", "start cluster", "belongs to \\SUB"},
    {"\".\" pointing elsewhere", [](const std::string &i) { vxpatch(i, clusterat(11) + 26, le(12, 2)); }, true, "entry", ".", "own cluster 11"},
    {"\"..\" pointing elsewhere", [](const std::string &i) { vxpatch(i, clusterat(11) + 32 + 26, le(5, 2)); }, true, "entry", "..", "parent's cluster 0"},
    {"directory with a size", [](const std::string &i) { vxpatch(i, ENTRY_SUB + 28, le(512, 4)); }, true, "entry", "size", "a directory's size must be 0"},
    {"bytes per sector 0", [](const std::string &i) { vxpatch(i, 11, le(0, 2)); },  true, "boot", "bytes per sector", "not a power of two"},
    {"bytes per sector 100", [](const std::string &i) { vxpatch(i, 11, le(100, 2)); }, true, "boot", "bytes per sector", "not a power of two"},
    {"bytes per sector 8192", [](const std::string &i) { vxpatch(i, 11, le(8192, 2)); }, true, "boot", "bytes per sector", "above 4096"},
    {"bytes per sector 65535", [](const std::string &i) { vxpatch(i, 11, le(65535, 2)); }, true, "boot", "bytes per sector", "not a power of two"},
    {"sectors per cluster 0", [](const std::string &i) { vxpatch(i, 13, le(0, 1)); }, true, "boot", "sectors per cluster", "no cluster size"},
    {"sectors per cluster 3", [](const std::string &i) { vxpatch(i, 13, le(3, 1)); }, true, "boot", "sectors per cluster", "not a power of two"},
    {"sectors per cluster 255", [](const std::string &i) { vxpatch(i, 13, le(255, 1)); }, true, "boot", "sectors per cluster", "not a power of two"},
    {"zero FATs", [](const std::string &i) { vxpatch(i, 16, le(0, 1)); },            true, "boot", "FAT copies", "no FAT"},
    {"255 FATs", [](const std::string &i) { vxpatch(i, 16, le(255, 1)); },           true, "boot", "FAT copies", "more than 2"},
    {"65535 root entries", [](const std::string &i) { vxpatch(i, 17, le(65535, 2)); }, true, "boot", "total sectors", "leaves no room for a cluster"},
    {"zero reserved sectors", [](const std::string &i) { vxpatch(i, 14, le(0, 2)); }, true, "boot", "reserved sectors", "0: the boot record"},
    {"zero root entries", [](const std::string &i) { vxpatch(i, 17, le(0, 2)); },   true, "boot", "root entries", "need a root directory"},
    {"FAT size 0", [](const std::string &i) { vxpatch(i, 22, le(0, 2)); },          true, "boot", "sectors per FAT", "no room for a FAT"},
    {"total sectors beyond the image", [](const std::string &i) { vxpatch(i, 19, le(0xFFFF, 2)); }, true, "boot", "total sectors", "sector 65534 cannot be read"},
    {"total sectors 0", [](const std::string &i) { vxpatch(i, 19, le(0, 2)); }, true, "boot", "total sectors", "the drive has no size"},
    {"total sectors 0xFFFFFFFF", [](const std::string &i) { vxpatch(i, 19, le(0, 2)); vxpatch(i, 32, le(0xFFFFFFFF, 4)); }, true, "boot", "total sectors (32-bit)", "more sectors than the medium has"},
    {"FAT larger than the disk", [](const std::string &i) { vxpatch(i, 22, le(0xFF00, 2)); }, true, "boot", "total sectors", "leaves no room for a cluster"},
    {"FAT12 chain through its last entries", [](const std::string &i) { fat12(i, 2, {{4, 2847}, {2847, 2848}, {2848, 0xFFF}}); }, true, "entry", "size", "needs 3 clusters, the chain has 5"},
    // fsck.fat lets these pass; the kernel refuses the first, and the second is no boot record
    {"media descriptor 0x12", [](const std::string &i) { vxpatch(i, 21, le(0x12, 1)); }, false, "boot", "media descriptor", "not F0 or F8..FF"},
    {"no boot signature", [](const std::string &i) { vxpatch(i, 510, le(0, 2)); },   false, "boot", "signature", "not 55 AA"},
};

// GoogleTest finds this by the argument's type and prints the row's description; without it a
// failure would show the struct's raw bytes.
void PrintTo(const damage &d, std::ostream *os) { *os << d.what; }

struct Damaged : ::testing::TestWithParam<damage> {};

TEST_P(Damaged, IsReportedWithItsCause)
{
    const damage &d = GetParam();
    std::string img = copyof(baseimage(), "d.img");
    d.make(img);
    // fsck.fat runs on the damaged copy before the report does. A mismatch here doesn't stop the
    // test, so the report is still judged.
    EXPECT_EQ(fsck(img) != 0, d.fsckdamaged) << "fsck.fat -n on " << d.what;
    rptresult r = report({"--check", img});
    // Exit 1 means that the check ran and found something; 0 is a clean drive and 2 one that could
    // not be checked.
    ASSERT_EQ(r.code, 1) << dump(r);
    bool seen = false;
    // One matching record is enough, since a single damage may bring others with it: a chain led
    // into another file's clusters also becomes too long for its own size.
    for (const auto &row : r.rows) {
        // Must come before the columns are indexed: a short row would be read past its end.
        ASSERT_EQ(row.size(), 9u) << dump(r);
        // Columns 0, 4 and 7 are kind, field and why. All three must match in the same row, so two
        // unrelated records can't make up a hit between them.
        seen |= row[0] == d.kind && row[4] == d.field && row[7].find(d.why) != std::string::npos;
    }
    EXPECT_TRUE(seen) << "no " << d.kind << " record on " << d.field << " saying \"" << d.why << "\"\n" << dump(r);
    EXPECT_EQ(r.err, "");
}

// Tests are named by row number, because the descriptions hold blanks and quotes that a GoogleTest
// name can't have. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Damaged, ::testing::ValuesIn(damages),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(Check, CleanImagesReportNothing)
{
    std::string dir = vxtempdir();
    struct {
        const char *mkfs;
        uint64_t bytes;
    } images[] = {{"-n CLEAN", 1474560}, {"-F 16 -s 4", 16 << 20}, {"-F 16 -S 2048 -s 1", 32 << 20}};
    for (auto &im : images) {
        SCOPED_TRACE(im.mkfs);
        std::string img = vxmkfat(dir, "c.img", im.bytes, im.mkfs);
        // Leaves things that are sound but could be mistaken for damage: nested directories, a
        // long name's extra entries, a deleted file's entry, and an empty file, whose start
        // cluster is 0 just as in the "size without a cluster" row.
        itest::mt(img, "cd '" + dir + "'; seq 1 20000 > s; mmd -i \"$I\" ::D1 ::D1/D2; "
                       "mcopy -i \"$I\" s '::D1/D2/A long name.txt'; mcopy -i \"$I\" s ::S1; "
                       "mcopy -i \"$I\" s ::S2; mdel -i \"$I\" ::S1; mcopy -i \"$I\" s ::D1/FRAG.TXT; "
                       ": > e; mcopy -i \"$I\" e ::EMPTY");
        // Silence from the report proves something only if fsck.fat finds the image clean too.
        ASSERT_EQ(fsck(img), 0);
        rptresult r = report({"--check", img});
        EXPECT_EQ(r.code, 0) << dump(r);
        // The header is written even when there are no records. Its order is the one the other
        // tests index by number.
        EXPECT_EQ(r.out, "kind\tsector\toffset\tcluster\tfield\tvalue\towner\twhy\tshort\n");
    }
}

// Where a record points is where the damage lies: the loop's link is FAT 1's entry of
// cluster 4, the bad size is A.TXT's directory entry; the owners are the files'.
TEST(Check, RecordsPointAtTheBytesToMend)
{
    std::string img = copyof(baseimage(), "p.img");
    fat12(img, 2, {{4, 2}});
    vxpatch(img, ROOT + 64 + 28, le(9000, 4));      // B.TXT
    rptresult r = report({"--check", img});
    ASSERT_EQ(r.rows.size(), 2u) << dump(r);
    // A FAT12 entry takes a byte and a half, so cluster 4's begins at byte 4 * 3 / 2 = 6 of FAT 1,
    // which starts at sector 1.
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"chain", "1", "6", "4", "next cluster", "0x002", "\\A.TXT",
                                                   "the chain loops back to cluster 2", "\\A.TXT"}));
    // 9000 bytes need 18 clusters of 512, and B.TXT has 6. The offset 64 is the start of the
    // directory entry, not of the size field 28 bytes into it; the cluster is the file's first.
    EXPECT_EQ(r.rows[1], (std::vector<std::string>{"entry", "19", "64", "5", "size", "9000", "\\B.TXT",
                                                   "the size needs 18 clusters, the chain has 6", "\\B.TXT"}));
}

TEST(Check, JsonLinesCarryTheSameRecords)
{
    std::string img = copyof(baseimage(), "j.img");
    // A.TXT's last link now leads to B.TXT's first cluster, so both chains run through 5-10.
    fat12(img, 2, {{4, 5}});
    rptresult t = report({"--check", img}), j = report({"--check", "--json", img});
    ASSERT_EQ(j.code, 1);
    std::vector<std::string> lines = vxlines(j.out);
    // One JSON line for each record of the table form, with no header line.
    ASSERT_EQ(lines.size(), t.rows.size()) << j.out;
    // Numbers stand bare, a column without a value is null, and each backslash of a path is
    // doubled. Offset 7 is cluster 5's FAT12 entry: 5 * 3 / 2, rounded down.
    EXPECT_EQ(lines[1], "{\"kind\":\"cross\",\"sector\":1,\"offset\":7,\"cluster\":5,\"field\":\"owners\","
                        "\"value\":null,\"owner\":\"\\\\A.TXT | \\\\B.TXT\",\"why\":\"the cluster is in two chains\","
                        "\"short\":\"\\\\A.TXT | \\\\B.TXT\"}");
}

// A boot record that no layout can be derived from still gets its rules, and the reason
// the drive cannot be logged; a drive that cannot be read at all is exit 2.
TEST(Check, DriveThatCannotBeLoggedOrRead)
{
    std::string img = copyof(baseimage(), "u.img");
    // The first byte of a boot record belongs to a jump instruction, EB or E9 on a FAT disk; 0x12
    // is neither.
    vxpatch(img, 0, le(0x12, 1));
    // without device parameters, logging has only the boot record, which is no boot record
    rptresult r = report({"--drive", "a:=" + img + ",noioctl", "--check"});
    EXPECT_EQ(r.code, 1) << dump(r);
    // The broken rule comes first, then the record that tells why logging failed.
    ASSERT_EQ(r.rows.size(), 2u) << dump(r);
    EXPECT_EQ(r.rows[0][4], "jump");
    EXPECT_EQ(r.rows[1][0], "log");
    EXPECT_EQ(r.rows[1][7], "the drive cannot be logged: BOOT sector invalid");
    rptresult n = report({"--drive", "a:=" + img + ",notready", "--check"});
    // Nothing could be read, so there is no finding to report: exit 2 with a message on standard
    // error, not exit 1 with a record.
    EXPECT_EQ(n.code, 2) << dump(n);
    EXPECT_EQ(n.err, "vorbix: A: the drive cannot be read: Drive Not Ready\n");
    // A host folder mounted as a drive can't be logged either, but unlike the bad boot record
    // above this is exit 2, not a record.
    rptresult f = report({"--check", "--no-folder", "--folder", "c:=" + vxtempdir(), "c:"});
    EXPECT_EQ(f.code, 2) << dump(f);
    EXPECT_NE(f.err.find("Can not Log network drives"), std::string::npos) << f.err;
}

// A FAT16 drive beyond 32,767 clusters: links above 0x8000 are clusters like any other.
TEST(Check, Fat16LinksAbove0x8000)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "m.img", 32 << 20, "-F 16 -s 1");
    // 20,000,000 bytes in 512-byte clusters take 39,063 of them, enough to carry the chain past
    // cluster 32,768.
    itest::mt(img, "cd '" + dir + "'; head -c 20000000 /dev/zero > big; mcopy -i \"$I\" big ::BIG.BIN");
    // The undamaged chain already holds links above 0x8000, so this shows that they aren't taken
    // for bad ones.
    ASSERT_EQ(report({"--check", img}).code, 0);
    // the last cluster of BIG.BIN points back to its first: a loop across 0x8000
    std::vector<itest::tskentry> e = itest::tskentries(img);
    ASSERT_EQ(e.size(), 1u);
    uint16_t first = e[0].clusters.front(), last = e[0].clusters.back();
    // Without this the test could pass while never touching a link above 0x8000.
    ASSERT_GT(last, 0x8000);
    std::string boot = readbytes(img, 0, 512);
    // Bytes 14-15 hold the reserved sectors, low byte first; FAT 1 starts right after them.
    uint32_t fat = 512 * (uint32_t)((uint8_t)boot[14] | (uint8_t)boot[15] << 8);
    uint32_t fatsecs = (uint8_t)boot[22] | (uint8_t)boot[23] << 8;
    // FAT16 entries are two bytes wide, hence 2 * last. Both copies get the same link, so no
    // record about differing copies joins the one expected below.
    for (uint32_t k = 0; k < 2; k++) vxpatch(img, fat + k * fatsecs * 512 + 2u * last, le(first, 2));
    rptresult r = report({"--check", img});
    ASSERT_EQ(r.code, 1) << dump(r);
    ASSERT_EQ(r.rows.size(), 1u) << dump(r);
    // The record names the cluster whose link is wrong, not the one it leads to.
    EXPECT_EQ(r.rows[0][3], std::to_string(last));
    EXPECT_EQ(r.rows[0][7], "the chain loops back to cluster " + std::to_string(first));
}

} // namespace
