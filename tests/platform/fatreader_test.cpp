// Image drives read through DOS: images made by mkfs.fat and filled by mtools, listed and
// read back through the DOS services and compared with mdir, mtype and mshowfat.
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/rtl.h"
#include "support/images.h"
#include "support/machine.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string mt(const std::string &cmd) { return "MTOOLS_SKIP_CHECK=1 " + cmd; }

std::string pattern(size_t n, uint32_t seed) { return vxpattern(n, seed); }

struct kind { const char *name; uint64_t bytes; const char *mkfs; };
const kind kinds[] = {
    {"fat12_floppy", 1474560, ""},
    {"fat16", 32u << 20, "-F 16"},
    {"sectors1024", 16u << 20, "-S 1024"},
    {"fat32", 64u << 20, "-F 32"},
    {"fat32_4096", 1ull << 30, "-F 32 -S 4096"},
};
void PrintTo(const kind &k, std::ostream *os) { *os << k.name; }

// Directories of the test image and the files in them.
const char *const dirs[] = {"", "SUB", "SUB/DEEP", "SUB/DEEP/DEEPER", "SUB/DEEP/DEEPER/DEEPEST"};
const char *const files[] = {
    "HELLO.TXT", "LOWER.TXT", "LONGNA~1.TXT", "BIG.BIN", "A.BIN", "C.BIN", "D.BIN",
    "HID.TXT", "SYS.TXT", "RO.TXT", "CRLF.TXT", "EMPTY.TXT", "SUB/S.TXT",
    "SUB/DEEP/DEEPER/DEEPEST/F.TXT",
};

// Every kind of entry the reader meets: long and lower-case names, a fragmented file
// (D.BIN fills the hole B.BIN left and goes on after C.BIN), attributes, a file of CR LF
// text, an empty one, nested directories and a label written last.
vximage content(const kind &k) {
    vximage plan;
    plan.bytes = k.bytes;
    plan.mkfs = k.mkfs;
    plan.files = {
        {"HELLO.TXT", "hello\n"},
        {"lower.txt", "hello\n"},
        {"Long Name File.txt", "hello\n"},
        {"BIG.BIN", pattern(150000, 1)},
        {"A.BIN", pattern(5000, 2)},
        {"B.BIN", pattern(5000, 3)},
        {"C.BIN", pattern(5000, 4)},
        vxremove("B.BIN"),
        {"D.BIN", pattern(30000, 5)},
        {"HID.TXT", "hello\n", "+h"},
        {"SYS.TXT", "hello\n", "+s"},
        {"RO.TXT", "hello\n", "+r"},
        {"CRLF.TXT", "one\r\ntwo\r\n\x1a three\r"},
        {"EMPTY.TXT", ""},
        {"SUB/DEEP/DEEPER/DEEPEST/"},
        {"SUB/S.TXT", "hello\n"},
        {"SUB/DEEP/DEEPER/DEEPEST/F.TXT", pattern(3000, 6)},
        vxlabel("VORBIXTEST"),
    };
    return plan;
}

// The image is made once for each kind; the tests only read it.
struct FatTest : vxmachine, ::testing::WithParamInterface<kind> {
    std::string img;
    void SetUp() override {
        vxmachine::SetUp();
        img = vxsharedimage(content(GetParam()));
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(drive_mount('D', img.c_str(), "", err, sizeof err), 0) << err;
        dos_setdrive(3);
    }
};

// One line per entry: NAME.EXT, <DIR> or size, date and time, as mdir shows them.
std::string ourlisting(const std::string &path, uint16_t attr) {
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    std::string out, pat = "D:\\" + path + (path.empty() ? "" : "\\") + "*.*";
    for (char &c : pat) if (c == '/') c = '\\';
    for (int rc = dos_findfirst(pat.c_str(), attr); rc == 0; rc = dos_findnext()) {
        char line[80];
        uint16_t t = uint16_t(dta[DTA_TIME] | dta[DTA_TIME + 1] << 8);
        uint16_t d = uint16_t(dta[DTA_DATE] | dta[DTA_DATE + 1] << 8);
        uint32_t size;
        memcpy(&size, dta + DTA_SIZE, 4);
        std::string sz = (dta[DTA_ATTR] & 0x10) ? "<DIR>" : std::to_string(size);
        snprintf(line, sizeof line, "%s %s %04d-%02d-%02d %d:%02d\n", (char *)dta + DTA_NAME,
                 sz.c_str(), 1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63);
        out += line;
    }
    dos_setdta(nullptr);
    return out;
}

bool alldigits(const std::string &s, size_t from, size_t to) {
    for (size_t i = from; i < to; i++)
        if (i >= s.size() || !isdigit((unsigned char)s[i])) return false;
    return to > from;
}

// An entry line of mdir ("NAME8    EXT  <DIR> or size  YYYY-MM-DD  H:MM ..."), as
// "NAME.EXT size date time"; "" for every other line.
std::string mdirentry(const std::string &l) {
    if (l.size() < 13 || l[8] != ' ' || l[12] != ' ') return "";
    std::istringstream rest(l.substr(13));
    std::string size, date, time;
    if (!(rest >> size >> date >> time)) return "";
    if (size != "<DIR>" && !alldigits(size, 0, size.size())) return "";
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !alldigits(date, 0, 4) ||
        !alldigits(date, 5, 7) || !alldigits(date, 8, 10))
        return "";
    size_t colon = time.find(':');
    if (colon == std::string::npos || !alldigits(time, 0, colon) || time.size() < colon + 3 ||
        !alldigits(time, colon + 1, colon + 3))
        return "";
    auto trim = [](std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        for (char &c : s) c = char(toupper((unsigned char)c));
        return s;
    };
    std::string name = trim(l.substr(0, 8)), ext = trim(l.substr(9, 3));
    return name + (ext.empty() ? "" : "." + ext) + " " + size + " " + date + " " +
           time.substr(0, colon + 3) + "\n";
}

std::string mdirlisting(const std::string &img, const std::string &path) {
    std::string out;
    for (const std::string &l : vxlines(runout(mt("mdir -a -i " + img + " ::" + path))))
        out += mdirentry(l);
    return out;
}

TEST_P(FatTest, ListsAsMdirDoes) {
    for (const char *d : dirs) {
        std::string ours = ourlisting(d, 0x16), theirs = mdirlisting(img, d);
        EXPECT_FALSE(ours.empty()) << d;
        EXPECT_EQ(ours, theirs) << "directory ::" << d;
    }
    // Without the hidden and system bits those entries stay out; the deleted one always.
    std::string plain = ourlisting("", 0x00);
    EXPECT_EQ(plain.find("HID.TXT"), std::string::npos);
    EXPECT_EQ(plain.find("SYS.TXT"), std::string::npos);
    EXPECT_EQ(plain.find("SUB "), std::string::npos);
    EXPECT_NE(plain.find("RO.TXT"), std::string::npos);
    EXPECT_EQ(ourlisting("", 0x16).find("B.BIN"), std::string::npos);
    int h;
    EXPECT_EQ(dos_open("B.BIN", OPEN_READ, &h), DOSERR_NOFILE);
}

TEST_P(FatTest, ReadsAsMtypeDoes) {
    // D.BIN really is in pieces.
    std::string chain = runout(mt("mshowfat -i " + img + " ::D.BIN"));
    EXPECT_NE(chain.find("> <"), std::string::npos) << chain;
    for (const char *f : files) {
        std::string want = runout(mt("mtype -i " + img + " ::" + f));
        std::string path = std::string("D:\\") + f;
        for (char &c : path) if (c == '/') c = '\\';
        int h;
        ASSERT_EQ(dos_open(path.c_str(), OPEN_READ, &h), 0) << f;
        std::string got;
        uint8_t buf[1500];
        uint16_t n, step = 1;
        // Reads of changing sizes cross sector and cluster boundaries at every offset kind.
        while (dos_read(h, buf, step, &n) == 0 && n) {
            got.append((char *)buf, n);
            step = uint16_t(step * 7 % 1499 + 1);
        }
        EXPECT_EQ(got.size(), want.size()) << f;
        EXPECT_TRUE(got == want) << f;
        uint32_t pos;
        ASSERT_EQ(dos_seek(h, SEEK_FROMEND, 0, &pos), 0);
        EXPECT_EQ(pos, want.size()) << f;
        if (want.size() > 700) {
            ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 600, &pos), 0);
            ASSERT_EQ(dos_read(h, buf, 100, &n), 0);
            EXPECT_EQ(std::string((char *)buf, n), want.substr(600, 100)) << f;
        }
        ASSERT_EQ(dos_seek(h, SEEK_FROMEND, 5, &pos), 0);     // past the end: nothing read
        ASSERT_EQ(dos_read(h, buf, 10, &n), 0);
        EXPECT_EQ(n, 0) << f;
        EXPECT_EQ(dos_seek(h, SEEK_FROMSTART, -1, &pos), DOSERR_FUNCTION);
        dos_close(h);
    }
}

TEST_P(FatTest, LabelAttributesFcbAndDirectories) {
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    ASSERT_EQ(dos_findfirst("\\*.*", 0x08), 0);
    EXPECT_STREQ((char *)dta + DTA_NAME, "VORBIXTE.ST");
    EXPECT_EQ(dta[DTA_ATTR] & 0x08, 0x08);
    EXPECT_EQ(dos_findnext(), DOSERR_NOMORE);
    EXPECT_EQ(dos_findfirst("SUB\\*.*", 0x08), DOSERR_NOMORE);
    struct row { const char *path; int rc; uint16_t attr; };
    const row rows[] = {
        {"HELLO.TXT", 0, 0x20}, {"HID.TXT", 0, 0x22}, {"SYS.TXT", 0, 0x24},
        {"RO.TXT", 0, 0x21}, {"SUB", 0, 0x10}, {"SUB\\DEEP\\", 0, 0x10},
        {"sub\\deep\\deeper\\deepest\\f.txt", 0, 0x20}, {"B.BIN", DOSERR_NOFILE, 0},
        {"VORBIXTE.ST", DOSERR_NOFILE, 0}, {"NONE\\X.TXT", DOSERR_NOPATH, 0},
    };
    for (const row &r : rows) {
        uint16_t a = 0;
        EXPECT_EQ(dos_getattr(r.path, &a), r.rc) << r.path;
        if (!r.rc) {
            EXPECT_EQ(a, r.attr) << r.path;
        }
    }
    // The extended-FCB search gives the directory entry itself: the start cluster is
    // the one mshowfat reports.
    std::string chain = runout(mt("mshowfat -i " + img + " ::D.BIN"));
    int first = atoi(chain.c_str() + chain.find('<') + 1);
    uint8_t fcbdta[64];
    dos_setdta(fcbdta);
    uint8_t fcb[44] = {0xFF, 0, 0, 0, 0, 0, 0x3F, 0};
    memcpy(fcb + 8, "D       BIN", 11);
    ASSERT_EQ(dos_fcbfindfirst(fcb), 0);
    EXPECT_EQ(fcbdta[7], 4);
    EXPECT_EQ(std::string((char *)fcbdta + 8, 11), "D       BIN");
    EXPECT_EQ(fcbdta[8 + 26] | fcbdta[8 + 27] << 8, first);
    EXPECT_EQ(fcbdta[8 + 28] | fcbdta[8 + 29] << 8 | fcbdta[8 + 30] << 16, 30000);
    memcpy(fcb + 8, "VORBIXTEST ", 11);                       // 0x3F finds the label too
    ASSERT_EQ(dos_fcbfindfirst(fcb), 0);
    EXPECT_EQ(fcbdta[8 + 11] & 0x08, 0x08);
    memcpy(fcb + 8, "B       BIN", 11);
    EXPECT_EQ(dos_fcbfindfirst(fcb), 0xFF);
    // Current directories of an image drive.
    ASSERT_EQ(dos_chdir("D:\\SUB\\DEEP"), 0);
    char cwd[64];
    ASSERT_EQ(dos_getcwd(4, cwd), 0);
    EXPECT_STREQ(cwd, "SUB\\DEEP");
    memcpy(fcb + 8, "DEEPER     ", 11);
    EXPECT_EQ(dos_fcbfindfirst(fcb), 0);                      // in the current directory
    int h;
    EXPECT_EQ(dos_open("DEEPER\\DEEPEST\\F.TXT", OPEN_READ, &h), 0);
    dos_close(h);
    EXPECT_EQ(dos_open("..\\S.TXT", OPEN_READ, &h), 0);
    dos_close(h);
    EXPECT_EQ(dos_chdir("DEEPER\\..\\..\\.."), 0);
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "");
    EXPECT_EQ(dos_chdir("HELLO.TXT"), DOSERR_NOPATH);
    // A text stream over an image file: CR LF becomes LF, a lone CR and 0x1A stay.
    rtfile *f = rt_fopen("D:\\CRLF.TXT", "r");
    ASSERT_NE(f, nullptr);
    char text[64];
    size_t got = rt_fread(text, 1, sizeof text, f);
    EXPECT_EQ(std::string(text, got), "one\ntwo\n\x1a three\r");
    rt_fclose(f);
    // ... and appends to it: LF goes in as CR LF, and mtools reads what went in.
    f = rt_fopen("D:\\CRLF.TXT", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rt_fputs("four\n", f), 0);
    EXPECT_EQ(rt_fclose(f), 0);
    EXPECT_EQ(runout(mt("mtype -i " + img + " ::CRLF.TXT")), "one\r\ntwo\r\n\x1a three\rfour\r\n");
    EXPECT_EQ(dos_delete("NONE.TXT"), DOSERR_NOFILE);
    ASSERT_EQ(dos_open("HELLO.TXT", OPEN_READ, &h), 0);
    uint16_t n;
    EXPECT_EQ(dos_write(h, "x", 1, &n), DOSERR_ACCESS);      // opened for reading
    dos_close(h);
    dos_setdta(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Images, FatTest, ::testing::ValuesIn(kinds),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
