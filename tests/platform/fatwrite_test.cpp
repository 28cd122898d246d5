// Files written into images through DOS: sequences of writes on images made by mkfs.fat,
// each checked afterwards by fsck.fat and read back by mtools; images written by the
// driver and by mtools in turn; a damaged FAT; a write-protected image.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

std::string mt(const std::string &cmd) { return "MTOOLS_SKIP_CHECK=1 " + cmd; }

std::string pattern(size_t n, uint32_t seed) { return vxpattern(n, seed); }

// "SUB\F.TXT" as mtools names it.
std::string mpath(const std::string &dos) {
    std::string s = "::" + dos;
    for (char &c : s)
        if (c == '\\') c = '/';
    return s;
}

int dosmkdir(const std::string &path) {
    vxf::dpath p;
    if (int e = vxf::path_parse(path.c_str(), vxf::P_HOST, &p)) return e;
    vxf::dloc dir;
    if (int e = vxf::drive_dir(p, &dir)) return e;
    return dir.ops->mkdir(dir, vxf::drive_name(p));
}

// Sizes of the files of an image as mdir lists them ("SUB\F.TXT" -> size).
std::map<std::string, uint32_t> mdirsizes(const std::string &img) {
    std::map<std::string, uint32_t> sizes;
    std::string dir;
    for (const std::string &l : vxlines(runout(mt("mdir -/ -a -i " + img + " ::")))) {
        if (l.rfind("Directory for ::/", 0) == 0) {
            dir = l.substr(17);
            for (char &c : dir)
                if (c == '/') c = '\\';
            if (!dir.empty()) dir += "\\";
            continue;
        }
        if (l.size() < 23 || l[8] != ' ' || l.find("<DIR>") != std::string::npos) continue;
        std::string size = l.substr(12, 10);
        if (size.find_first_not_of(' ') == std::string::npos ||
            size.find_first_not_of(" 0123456789") != std::string::npos)
            continue;
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        std::string name = trim(l.substr(0, 8)), ext = trim(l.substr(9, 3));
        if (name.empty()) continue;                     // a summary's digits ("34 359 ...")
        sizes[dir + name + (ext.empty() ? "" : "." + ext)] = (uint32_t)std::stoul(size);
    }
    return sizes;
}

// What the image must hold after a sequence, and the checks of the real tools.
struct model {
    std::map<std::string, std::string> files;
};

// big: an image too large to copy and compare whole at every check.
void verify(const std::string &img, const model &m, bool big = false) {
    std::string fsck = runout("fsck.fat -n " + img + " 2>&1; echo rc=$?");
    EXPECT_NE(fsck.find("rc=0"), std::string::npos) << fsck;
    // FAT32's FSInfo: its free count wrong, or marked unknown, is reported with rc 0.
    EXPECT_EQ(fsck.find("Free cluster summary"), std::string::npos) << fsck;
    std::map<std::string, uint32_t> want;
    for (const auto &[path, data] : m.files) want[path] = (uint32_t)data.size();
    EXPECT_EQ(mdirsizes(img), want);
    for (const auto &[path, data] : m.files) {
        if (data.empty()) continue;
        EXPECT_TRUE(runout(mt("mtype -i " + img + " '" + mpath(path) + "'")) == data) << path;
    }
    if (big) return;
    std::string copy = img + ".fsck";
    ASSERT_EQ(run("cp " + img + " " + copy), 0);
    run("fsck.fat -a " + copy + " >/dev/null 2>&1");
    EXPECT_EQ(run("cmp -s " + img + " " + copy), 0) << "fsck.fat -a changed the image";
}

// One step of a write sequence, through DOS on drive A:.
enum { WRITE, AT, CUT, DEL, MKDIR, FILLDIR, FILLDISK, FILLROOT };
struct step {
    int op;
    const char *path;
    int64_t a = 0, b = 0;          // WRITE: bytes, chunk; AT: position, bytes; CUT: length.
                                   // A negative count is that many clusters (-1: one ...)
};

// big: too large to fill in a test, or to compare whole.
struct imagekind { const char *name; uint64_t bytes; const char *mkfs; bool big = false; };
void PrintTo(const imagekind &k, std::ostream *os) { *os << k.name; }
const imagekind kinds[] = {
    {"fat12_floppy", 1474560, ""},
    {"fat16_512", 8u << 20, "-F 16 -s 1"},
    {"fat16_2048", 16u << 20, "-F 16 -S 2048 -s 1"},
    {"fat32_512", 64u << 20, "-F 32"},
    {"fat32_4096", 1ull << 30, "-F 32 -S 4096", true},
    {"fat32_32k", 32ull << 30, "-F 32 -s 64", true},
};

struct FatWrite : ::testing::TestWithParam<imagekind> {
    std::string dir, img;
    char err[512] = "";
    uint32_t clustbytes = 0, rootents = 0;
    void SetUp() override {
        dos_reset();
        dir = vxtempdir();
        const imagekind &k = GetParam();
        img = mkfat(dir, "w.img", k.bytes, k.mkfs);
        ASSERT_FALSE(img.empty());
        std::string b = readbytes(img, 0, 64);
        uint32_t secsize = uint8_t(b[11]) | uint8_t(b[12]) << 8;
        clustbytes = secsize * uint8_t(b[13]);
        rootents = uint8_t(b[17]) | uint8_t(b[18]) << 8;
    }
    void TearDown() override { dos_reset(); }
    void mount() {
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        dos_setdrive(0);
    }
    uint32_t count(int64_t n) { return n < 0 ? (uint32_t)(-n * clustbytes) : (uint32_t)n; }

    void run(const step &s, model &m, int seed) {
        SCOPED_TRACE(std::string(s.path) + " step " + std::to_string(seed));
        int h;
        uint16_t n;
        uint32_t pos;
        std::string &f = m.files[s.path];
        switch (s.op) {
        case WRITE: {
            std::string data = pattern(count(s.a), (uint32_t)seed);
            uint32_t chunk = s.b ? count(s.b) : 32768;
            ASSERT_EQ(dos_create(s.path, 0, &h), 0);
            for (size_t at = 0; at < data.size(); at += chunk) {
                uint16_t part = (uint16_t)std::min<size_t>(chunk, data.size() - at);
                ASSERT_EQ(dos_write(h, data.data() + at, part, &n), 0);
                ASSERT_EQ(n, part);
            }
            ASSERT_EQ(dos_close(h), 0);
            f = data;
            break;
        }
        case AT: {                                      // overwrite, or extend past the end
            uint32_t at = count(s.a);
            std::string data = pattern(count(s.b), (uint32_t)seed);
            ASSERT_EQ(dos_open(s.path, OPEN_RDWR, &h), 0);
            ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, (int32_t)at, &pos), 0);
            ASSERT_EQ(dos_write(h, data.data(), (uint16_t)data.size(), &n), 0);
            ASSERT_EQ(n, data.size());
            ASSERT_EQ(dos_close(h), 0);
            if (f.size() < at + data.size()) f.resize(at + data.size(), '\0');
            f.replace(at, data.size(), data);
            break;
        }
        case CUT: {                                     // a write of nothing at the position
            uint32_t len = count(s.a);
            ASSERT_EQ(dos_open(s.path, OPEN_WRITE, &h), 0);
            ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, (int32_t)len, &pos), 0);
            ASSERT_EQ(dos_write(h, "", 0, &n), 0);
            ASSERT_EQ(dos_close(h), 0);
            f.resize(len, '\0');
            break;
        }
        case DEL:
            ASSERT_EQ(dos_delete(s.path), 0);
            m.files.erase(s.path);
            break;
        case MKDIR:
            ASSERT_EQ(dosmkdir(s.path), 0);
            m.files.erase(s.path);
            break;
        case FILLDIR: {                                 // one more file than a cluster holds
            m.files.erase(s.path);
            // With "." and ".." past the first; the root ("") has no such entries.
            bool root = !*s.path;
            uint32_t files = clustbytes / 32 + (root ? 1 : -1);
            for (uint32_t i = 0; i < files; i++) {
                std::string name = (root ? "" : std::string(s.path) + "\\") + "F" + std::to_string(i) + ".TXT";
                std::string data = pattern(i % 7, (uint32_t)i);
                ASSERT_EQ(dos_create(name.c_str(), 0, &h), 0) << name;
                ASSERT_EQ(dos_write(h, data.data(), (uint16_t)data.size(), &n), 0);
                ASSERT_EQ(dos_close(h), 0);
                m.files[name] = data;
            }
            break;
        }
        case FILLDISK: {                                // writes until one comes back short
            std::string data;
            ASSERT_EQ(dos_create(s.path, 0, &h), 0);
            for (int i = 0;; i++) {
                std::string part = pattern(30000, (uint32_t)(seed + i));
                ASSERT_EQ(dos_write(h, part.data(), (uint16_t)part.size(), &n), 0);
                data += part.substr(0, n);
                if (n < part.size()) break;
            }
            ASSERT_EQ(dos_write(h, "x", 1, &n), 0);
            EXPECT_EQ(n, 0);
            ASSERT_EQ(dos_close(h), 0);
            uint16_t avail, bps, total;
            dos_freespace(1, &avail, &bps, &total);
            EXPECT_EQ(avail, 0);
            EXPECT_EQ(data.size() % clustbytes, 0u);  // to the last byte of the last cluster
            f = data;
            break;
        }
        case FILLROOT: {                                // creates until the root is full
            m.files.erase(s.path);
            uint32_t made = 0;
            for (;; made++) {
                std::string name = "R" + std::to_string(made) + ".TXT";
                int rc = dos_create(name.c_str(), 0, &h);
                if (rc) {
                    EXPECT_EQ(rc, DOSERR_ACCESS);
                    break;
                }
                ASSERT_EQ(dos_close(h), 0);
                m.files[name] = "";
            }
            EXPECT_GT(made, 0u);
            EXPECT_LE(made, rootents);
            break;
        }
        }
    }
};

TEST_P(FatWrite, SequencesPassFsckAndReadBack) {
    // name, steps (sizes below 0 count clusters)
    struct row { const char *name; std::vector<step> steps; };
    const row rows[] = {
        {"empty", {{WRITE, "E.TXT", 0}}},
        {"one byte", {{WRITE, "ONE.TXT", 1}}},
        {"a cluster", {{WRITE, "C.BIN", -1}}},
        {"a cluster and a byte", {{WRITE, "C1.BIN", -1}, {AT, "C1.BIN", -1, 1}}},
        {"clusters in 512-byte writes", {{WRITE, "MANY.BIN", 20000, 512}}},
        {"overwrite in the middle", {{WRITE, "MID.BIN", -3}, {AT, "MID.BIN", 700, 1500}}},
        {"truncation", {{WRITE, "CUT.BIN", -4}, {CUT, "CUT.BIN", 1000}, {WRITE, "NEXT.BIN", -2}}},
        {"truncation to nothing", {{WRITE, "ZERO.BIN", -2}, {CUT, "ZERO.BIN", 0}}},
        {"extension by seek and write",
         {{WRITE, "EXT.BIN", 100}, {AT, "EXT.BIN", 3 * 4096 + 5, 10}}},
        {"extension by a write of nothing", {{WRITE, "LONG.BIN", 10}, {CUT, "LONG.BIN", 5000}}},
        {"delete", {{WRITE, "A.BIN", -2}, {WRITE, "B.BIN", 300}, {DEL, "A.BIN"},
                    {WRITE, "C.BIN", -3}}},
        {"create over a file", {{WRITE, "SAME.BIN", -3}, {WRITE, "SAME.BIN", 10}}},
        {"subdirectory's second cluster",
         {{MKDIR, "SUB"}, {FILLDIR, "SUB"}, {MKDIR, "SUB\\DEEP"}, {WRITE, "SUB\\DEEP\\X.TXT", 99}}},
        {"the root past a cluster of entries", {{FILLDIR, ""}, {WRITE, "LAST.BIN", -2}}},
        {"the disk to its last cluster", {{WRITE, "FIRST.BIN", 5}, {FILLDISK, "ALL.BIN"}}},
        {"the root to its last entry", {{WRITE, "FIRST.BIN", 5}, {FILLROOT, "R"}}},
    };
    const imagekind &k = GetParam();
    // The free clusters hold a deleted file's bytes, which no file may show.
    std::string junk = dir + "/junk";
    vxwritefile(junk, std::string(std::min<uint64_t>(GetParam().bytes / 4, 1u << 20), 'J'));
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // FAT32's root grows as a subdirectory does: it has no last entry.
        if (r.steps.back().op == FILLROOT && rootents == 0) continue;
        if (r.steps.back().op == FILLDISK && k.big) continue;
        dos_reset();
        img = mkfat(dir, "w.img", k.bytes, k.mkfs);
        ASSERT_EQ(::run(mt("mcopy -i " + img + " " + junk + " ::JUNK.BIN && mdel -i " + img +
                           " ::JUNK.BIN")), 0);
        mount();
        model m;
        int seed = 1;
        for (const step &s : r.steps) {
            run(s, m, seed++);
            if (HasFatalFailure()) return;
        }
        // Free space as the drive reports it while mounted: no cluster held back.
        uint16_t avail = 0, bps, total = 0;
        dos_freespace(1, &avail, &bps, &total);
        dosfreeext ext;
        ASSERT_EQ(dos_freespace_ext("A:\\", &ext), 0);
        dos_reset();
        verify(img, m, k.big);
        std::string fsck = runout("fsck.fat -n " + img);
        unsigned used = 0, all = 0;
        size_t at = fsck.find(" files, ");
        ASSERT_NE(at, std::string::npos) << fsck;
        ASSERT_EQ(sscanf(fsck.c_str() + at, " files, %u/%u clusters", &used, &all), 2) << fsck;
        EXPECT_EQ(ext.total, all);
        EXPECT_EQ(ext.avail, all - used);
        if (rootents) {                                 // FAT32's are clipped (another test)
            EXPECT_EQ(total, all);
            EXPECT_EQ(avail, all - used);
        }
    }
}

// The gap of an extension reads as zeros even where the free clusters still hold the
// data of a deleted file.
TEST_P(FatWrite, GapsAreZerosNotOldData) {
    std::string junk = dir + "/junk";
    vxwritefile(junk, std::string(200000, 'J'));
    ASSERT_EQ(::run(mt("mcopy -i " + img + " " + junk + " ::JUNK.BIN && mdel -i " + img +
                       " ::JUNK.BIN")), 0);
    mount();
    int h;
    uint16_t n;
    uint32_t pos;
    ASSERT_EQ(dos_create("GAP.BIN", 0, &h), 0);
    ASSERT_EQ(dos_write(h, "head", 4, &n), 0);
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 3 * (int32_t)clustbytes + 100, &pos), 0);
    ASSERT_EQ(dos_write(h, "tail", 4, &n), 0);
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 6 * (int32_t)clustbytes + 7, &pos), 0);
    ASSERT_EQ(dos_write(h, "", 0, &n), 0);                // and on by a write of nothing
    ASSERT_EQ(dos_close(h), 0);
    dos_reset();
    model m;
    std::string want(6 * clustbytes + 7, '\0');
    want.replace(0, 4, "head");
    want.replace(3 * clustbytes + 100, 4, "tail");
    m.files["GAP.BIN"] = want;
    verify(img, m, GetParam().big);
}

// The driver and mtools write the same image in turn, each reading what the other wrote.
TEST_P(FatWrite, DriverAndMtoolsInTurn) {
    model m;
    std::string a = pattern(3 * clustbytes + 11, 1);
    vxwritefile(dir + "/a", a);
    ASSERT_EQ(::run(mt("mmd -i " + img + " ::D && mcopy -i " + img + " " + dir + "/a ::D/A.BIN")), 0);
    m.files["D\\A.BIN"] = a;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        mount();
        // the driver reads what mtools wrote last, and writes its own file
        std::string last = round ? "D\\M" + std::to_string(round - 1) + ".BIN" : "D\\A.BIN";
        int h;
        uint16_t n;
        ASSERT_EQ(dos_open(last.c_str(), OPEN_READ, &h), 0);
        std::string got;
        uint8_t buf[1000];
        while (dos_read(h, buf, sizeof buf, &n) == 0 && n) got.append((char *)buf, n);
        dos_close(h);
        EXPECT_EQ(got, m.files[last]);
        std::string mine = "D\\V" + std::to_string(round) + ".BIN";
        std::string data = pattern(2 * clustbytes + 100 * round, 10 + round);
        ASSERT_EQ(dos_create(mine.c_str(), 0, &h), 0);
        for (size_t at = 0; at < data.size(); at += 32768) {   // a write moves 64 KiB - 1 at most
            uint16_t part = (uint16_t)std::min<size_t>(32768, data.size() - at);
            ASSERT_EQ(dos_write(h, data.data() + at, part, &n), 0);
        }
        ASSERT_EQ(dos_close(h), 0);
        m.files[mine] = data;
        if (round == 1) {                               // and deletes one of mtools's
            ASSERT_EQ(dos_delete("D\\M0.BIN"), 0);
            m.files.erase("D\\M0.BIN");
        }
        dos_reset();
        // mtools reads the driver's file and writes its own
        EXPECT_TRUE(runout(mt("mtype -i " + img + " '" + mpath(mine) + "'")) == data);
        std::string theirs = "D\\M" + std::to_string(round) + ".BIN";
        std::string t = pattern(clustbytes + 1 + round, 20 + round);
        vxwritefile(dir + "/t", t);
        ASSERT_EQ(::run(mt("mcopy -i " + img + " " + dir + "/t '" + mpath(theirs) + "'")), 0);
        m.files[theirs] = t;
    }
    verify(img, m, GetParam().big);
}

INSTANTIATE_TEST_SUITE_P(Images, FatWrite, ::testing::ValuesIn(kinds),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- a floppy made by mtools, damaged or write-protected ------------------------------------

std::vector<int> crits;
int handler(uint16_t deverr, uint16_t code, void *) {
    crits.push_back((deverr >> 8 & 1) << 8 | code);   // bit 8: while writing
    return 3;
}

struct FloppyWrite : cleandos {
    std::string img;
    void SetUp() override {
        cleandos::SetUp();
        crits.clear();
        img = mkfat(dir, "f.img", 1474560, "");
        ASSERT_FALSE(img.empty());
        struct file { const char *name; size_t bytes; };
        for (const file &f : {file{"X.TXT", 40}, file{"LOOP.BIN", 5 * 512}, file{"A.BIN", 3 * 512},
                              file{"B.BIN", 2 * 512}, file{"BIG.BIN", 100 * 512 + 3}}) {
            vxwritefile(dir + "/src", pattern(f.bytes, (uint32_t)f.bytes));
            ASSERT_EQ(run(mt("mcopy -i " + img + " " + dir + "/src ::" + f.name)), 0);
        }
    }
    void TearDown() override {
        dos_setvect24(nullptr);
        cleandos::TearDown();
    }
    void mount(const char *opts = "") {
        ASSERT_EQ(drive_mount('A', img.c_str(), opts, err, sizeof err), 0) << err;
        dos_setdrive(0);
        dos_setvect24(handler);
    }
    int first(const char *name) {
        std::string s = runout(mt("mshowfat -i " + img + " ::" + name));
        size_t lt = s.find('<');
        return lt == std::string::npos ? -1 : atoi(s.c_str() + lt + 1);
    }
    // FAT12 entry c := v in both copies of the image file.
    void setfat(uint32_t c, uint16_t v) {
        for (uint32_t copy = 0; copy < 2; copy++) {
            uint64_t at = (1 + copy * 9) * 512 + c * 3 / 2;
            std::string b = readbytes(img, at, 2);
            uint16_t w = uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
            w = (c & 1) ? uint16_t((w & 0x000F) | v << 4) : uint16_t((w & 0xF000) | (v & 0xFFF));
            vxpatch(img, at, std::string{char(w), char(w >> 8)});
        }
    }
    // The sectors in which two images differ.
    static std::vector<uint32_t> changed(const std::string &a, const std::string &b) {
        std::vector<uint32_t> out;
        for (size_t s = 0; s * 512 < a.size(); s++)
            if (a.compare(s * 512, 512, b, s * 512, 512) != 0) out.push_back((uint32_t)s);
        return out;
    }
};

// A chain that loops, and one that runs on into another file: the write that would go
// there fails with 13, so do the writes after it, and the image differs only where the
// writes before it went.
TEST_F(FloppyWrite, DamagedFatRefusesWithInvalidData) {
    int x = first("X.TXT"), loop = first("LOOP.BIN"), a = first("A.BIN"), b = first("B.BIN");
    ASSERT_GT(x, 1);
    setfat(uint32_t(loop + 2), uint16_t(loop));     // the third cluster leads back to the first
    setfat(uint32_t(a + 2), uint16_t(b));           // A.BIN's last cluster leads into B.BIN
    std::string before = readall(img);
    mount();
    int h;
    uint16_t n;
    uint32_t pos;
    ASSERT_EQ(dos_open("X.TXT", OPEN_RDWR, &h), 0);          // a sound file: written
    ASSERT_EQ(dos_write(h, "sound", 5, &n), 0);
    ASSERT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_open("LOOP.BIN", OPEN_RDWR, &h), 0);
    ASSERT_EQ(dos_write(h, "before", 6, &n), 0);             // the sound first cluster
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 3 * 512 + 5, &pos), 0);
    EXPECT_EQ(dos_write(h, "loop", 4, &n), 13);              // where the loop comes round
    EXPECT_EQ(n, 0);
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, 13);
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 0, &pos), 0);
    EXPECT_EQ(dos_write(h, "after", 5, &n), 13);             // nothing more
    EXPECT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_open("A.BIN", OPEN_RDWR, &h), 0);
    ASSERT_EQ(dos_seek(h, SEEK_FROMEND, 0, &pos), 0);
    EXPECT_EQ(dos_write(h, "more", 4, &n), 13);              // B.BIN's cluster is not A's
    EXPECT_EQ(dos_write(h, "", 0, &n), 13);
    EXPECT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_create("NEW.TXT", 0, &h), 0);              // the rest of the disk is sound
    ASSERT_EQ(dos_write(h, "new", 3, &n), 0);
    ASSERT_EQ(dos_close(h), 0);
    EXPECT_TRUE(crits.empty());                              // damage is no device error
    dos_reset();
    std::string after = readall(img);
    // X.TXT's and LOOP.BIN's first data sectors, the root's first sector (their entries
    // and NEW.TXT's), NEW.TXT's cluster and its FAT entry in both copies: nothing else.
    uint32_t fresh = (uint32_t)first("NEW.TXT");
    std::vector<uint32_t> want = {1 + fresh * 3 / 2 / 512, 10 + fresh * 3 / 2 / 512, 19,
                                  uint32_t(33 + x - 2), uint32_t(33 + loop - 2),
                                  uint32_t(33 + fresh - 2)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(changed(before, after), want);
    EXPECT_EQ(after.substr((33 + loop - 2) * 512, 6), "before");
    EXPECT_EQ(after.substr((33 + b - 2) * 512, 1024), before.substr((33 + b - 2) * 512, 1024));

    // Cutting A.BIN down frees the clusters its size gave it, not B.BIN's after them.
    mount();
    ASSERT_EQ(dos_open("A.BIN", OPEN_RDWR, &h), 0);
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 512, &pos), 0);
    ASSERT_EQ(dos_write(h, "", 0, &n), 0);
    ASSERT_EQ(dos_close(h), 0);
    dos_reset();
    auto fat12 = [&](uint32_t c) {
        std::string e = readbytes(img, 512 + c * 3 / 2, 2);
        uint16_t w = uint16_t(uint8_t(e[0]) | uint8_t(e[1]) << 8);
        return c & 1 ? w >> 4 : w & 0xFFF;
    };
    EXPECT_EQ(fat12(uint32_t(a)), 0xFFF);                   // A.BIN ends at its first cluster
    EXPECT_EQ(fat12(uint32_t(a + 1)), 0);
    EXPECT_EQ(fat12(uint32_t(a + 2)), 0);
    EXPECT_EQ(fat12(uint32_t(b)), uint32_t(b + 1));          // B.BIN keeps its chain
    EXPECT_EQ(fat12(uint32_t(b + 1)), 0xFFF);
}

// The boot record changed under an open file (another cluster size): the file's idea of
// its clusters is gone, so its writes and its close fail and touch nothing more.
TEST_F(FloppyWrite, BootRecordChangedUnderAnOpenFile) {
    std::string before = readall(img);
    mount();
    int h;
    uint16_t n;
    ASSERT_EQ(dos_open("X.TXT", OPEN_RDWR, &h), 0);
    ASSERT_EQ(dos_write(h, "first", 5, &n), 0);
    uint8_t boot[512], al;
    ASSERT_EQ(dos_absread(0, 1, 0, boot, &al), 0);
    boot[13] = 2;                                           // two sectors per cluster now
    ASSERT_EQ(dos_abswrite(0, 1, 0, boot, &al), 0);
    EXPECT_EQ(dos_write(h, "second", 6, &n), 13);
    EXPECT_EQ(dos_close(h), 13);
    boot[13] = 1;
    ASSERT_EQ(dos_abswrite(0, 1, 0, boot, &al), 0);
    dos_reset();
    std::string after = readall(img);
    int x = first("X.TXT");
    EXPECT_EQ(changed(before, after), std::vector<uint32_t>{uint32_t(33 + x - 2)});
}

// A write-protected image: every kind of write reaches the handler as critical error 0
// while writing and fails with 19; the image stays as it was to the byte.
TEST_F(FloppyWrite, WriteProtectedImageStaysAsItWas) {
    std::string before = readall(img);
    mount("ro");
    int h;
    uint16_t n;
    struct row { const char *what; int (*call)(); };
    const row rows[] = {
        {"create", [] { int h; return dos_create("NEW.TXT", 0, &h); }},
        {"truncate by create", [] { int h; return dos_create("X.TXT", 0, &h); }},
        {"delete", [] { return dos_delete("A.BIN"); }},
        {"make a directory", [] { return dosmkdir("SUB"); }},
        {"write", [] {
             int h;
             uint16_t n;
             if (dos_open("X.TXT", OPEN_RDWR, &h)) return -1;
             int rc = dos_write(h, "x", 1, &n);
             dos_close(h);
             return rc;
         }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        crits.clear();
        EXPECT_EQ(r.call(), DOSERR_WRITEPROT);
        ASSERT_EQ(crits.size(), 1u);
        EXPECT_EQ(crits[0], 0x100 | CRIT_WRITEPROT);
        doserror e;
        dos_exterror(&e);
        EXPECT_EQ(e.code, DOSERR_WRITEPROT);
    }
    ASSERT_EQ(dos_open("X.TXT", OPEN_READ, &h), 0);          // reading goes on as before
    uint8_t buf[64];
    EXPECT_EQ(dos_read(h, buf, sizeof buf, &n), 0);
    EXPECT_EQ(n, 40);
    dos_close(h);
    dos_reset();
    EXPECT_TRUE(readall(img) == before);
}

// Close stamps a written file with the host's time and sets its archive bit; a file
// opened and closed without a write keeps both.
TEST_F(FloppyWrite, CloseStampsWrittenFiles) {
    ASSERT_EQ(run(mt("mattrib -i " + img + " -a ::X.TXT ::A.BIN")), 0);
    std::string before = readbytes(img, 19 * 512, 512);
    mount();
    int h;
    uint16_t n;
    ASSERT_EQ(dos_open("A.BIN", OPEN_RDWR, &h), 0);
    ASSERT_EQ(dos_close(h), 0);
    ASSERT_EQ(dos_open("X.TXT", OPEN_WRITE, &h), 0);
    ASSERT_EQ(dos_write(h, "stamp", 5, &n), 0);
    time_t t0 = time(nullptr);
    ASSERT_EQ(dos_close(h), 0);
    time_t t1 = time(nullptr);
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    ASSERT_EQ(dos_findfirst("X.TXT", 0), 0);
    EXPECT_EQ(dta[DTA_ATTR] & 0x20, 0x20);
    uint16_t time = uint16_t(dta[DTA_TIME] | dta[DTA_TIME + 1] << 8);
    uint16_t date = uint16_t(dta[DTA_DATE] | dta[DTA_DATE + 1] << 8);
    bool now = false;
    for (time_t t = t0 - 2; t <= t1 + 2; t++) {
        uint16_t wt, wd;
        vxf::host_dostime(t, &wt, &wd);
        now |= wt == time && wd == date;
    }
    EXPECT_TRUE(now) << std::hex << date << " " << time;
    ASSERT_EQ(dos_findfirst("A.BIN", 0), 0);
    EXPECT_EQ(dta[DTA_ATTR] & 0x20, 0);
    dos_setdta(nullptr);
    dos_reset();
    std::string after = readbytes(img, 19 * 512, 512);
    size_t a = before.find("A       BIN");
    ASSERT_NE(a, std::string::npos);
    EXPECT_EQ(after.substr(a, 32), before.substr(a, 32));    // untouched, to the byte
}

// A program that ends with a file still open: DOS closes it, so what was written is in
// the image's FAT and directory as if the program had closed it.
TEST_F(FloppyWrite, EndOfProgramClosesOpenFiles) {
    std::string data = pattern(3000, 7);
    EXPECT_EXIT(
        {
            mount();
            int h;
            uint16_t n;
            if (dos_create("LEFT.BIN", 0, &h) || dos_write(h, data.data(), 3000, &n)) dos_exit(1);
            dos_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(runout(mt("mtype -i " + img + " ::LEFT.BIN")) == data);
    std::string fsck = runout("fsck.fat -n " + img + " 2>&1; echo rc=$?");
    EXPECT_NE(fsck.find("rc=0"), std::string::npos) << fsck;
}

// An open file walks its chain once: reading it in order in 512-byte pieces reads each
// data sector once and the FAT a few times, not again for every piece. A sector write
// that changes the chain under the open file is followed at the next read.
TEST_F(FloppyWrite, OpenFileRemembersItsPlaceInTheChain) {
    mount();
    int h;
    uint16_t n;
    uint8_t buf[512];
    ASSERT_EQ(dos_open("BIG.BIN", OPEN_READ, &h), 0);
    uint64_t r0 = fatreader_reads();
    std::string got;
    while (dos_read(h, buf, sizeof buf, &n) == 0 && n) got.append((char *)buf, n);
    EXPECT_EQ(got, pattern(100 * 512 + 3, 100 * 512 + 3));
    EXPECT_LE(fatreader_reads() - r0, 101u + 4);
    dos_close(h);
    // The editor links BIG.BIN's first cluster to B.BIN's first while the file is open.
    int b = first("B.BIN");
    ASSERT_EQ(dos_open("BIG.BIN", OPEN_READ, &h), 0);
    ASSERT_EQ(dos_read(h, buf, 512, &n), 0);
    uint8_t fat[512], al;
    int bigc = first("BIG.BIN");
    ASSERT_EQ(dos_absread(0, 1, 1, fat, &al), 0);
    uint32_t off = (bigc * 3 / 2) % 512;                    // BIG.BIN's first entry -> b
    uint16_t w = uint16_t(fat[off] | fat[off + 1] << 8);
    w = (bigc & 1) ? uint16_t((w & 0x000F) | b << 4) : uint16_t((w & 0xF000) | b);
    fat[off] = uint8_t(w);
    fat[off + 1] = uint8_t(w >> 8);
    ASSERT_EQ(dos_abswrite(0, 1, 1, fat, &al), 0);
    ASSERT_EQ(dos_read(h, buf, 512, &n), 0);
    EXPECT_EQ(std::string((char *)buf, 512), pattern(2 * 512, 2 * 512).substr(0, 512));
    dos_close(h);
}

}  // namespace
