// Work bounded by the medium, not by the boot record's claim: a floppy image whose boot
// record claims 0xFFFFFFFF sectors, and a FAT16 disk claiming 0x00800001, under every
// report and the interactive find. Each ends within seconds with one message, where it
// used to read (or list) every sector claimed.
#include "crafted.h"

using namespace faults;

namespace {

std::string claiming(const std::string &dir, const std::string &name, uint64_t bytes,
                     const std::string &mkfs, uint32_t total)
{
    std::string img = withfiles(dir, vxmkfat(dir, name, bytes, mkfs));
    vxpatch(img, 0x13, le(0, 2));
    vxpatch(img, 0x20, le(total, 4));
    return img;
}

const std::string CLAIM = "vorbix: the boot record claims 4294967295 sectors, the medium holds 2880: "
                          "only those are read\n";

TEST(Medium, ReportsCoverOnlyWhatTheMediumHolds)
{
    std::string d = vxtempdir();
    std::string img = claiming(d, "huge.img", 1474560, "-n FLOPPY", 0xFFFFFFFF);
    struct row {
        std::vector<std::string> args;
        std::string err;            // all of standard error
        size_t lines;               // records on standard output, the header included
    } rows[] = {
        {{"--find", "ZZNOTHEREZZ"}, CLAIM, 1},
        {{"--find", "line 1 of"}, CLAIM, 2},
        {{"--owners", "0-4294967295", "--json"},
         "vorbix: sectors 2880-4294967295 lie beyond the drive's 2880 sectors\n", 2880},
        {{"--map", d + "/m.svg"}, CLAIM, 0},
        {{"--map-text"}, CLAIM, 0},
        {{"--check"}, "", 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.args[0]);
        vxsession s;
        s.args = r.args;
        s.args.push_back(img);
        s.stdoutfile = d + "/out";
        s.timeout = 5;
        vxresult res = vxrun(s);
        EXPECT_TRUE(res.code == 0 || res.code == 1) << "exit " << res.code;
        EXPECT_EQ(res.err, r.err);
        if (r.lines) {
            EXPECT_EQ(vxlines(res.out).size(), r.lines);
        }
        if (r.args[0] == "--check") {
            EXPECT_TRUE(loghas(res.out, "more sectors than the medium has")) << res.out;
        }
    }
}

// The interactive find reads up to the medium's end, says "Sector Not Found" once there
// and goes on at sector 0: a text before the start is found, and a search that finds
// nothing ends back where it started (the root, where a session starts). From the last
// sector claimed ('E', which fails itself) it goes on at sector 0 as well.
TEST(Medium, TheFindWrapsAtTheMediumsEnd)
{
    std::string d = vxtempdir();
    std::string floppy = claiming(d, "f.img", 1474560, "-n FLOPPY", 0xFFFFFFFF);
    std::string fat16 = claiming(d, "h.img", 16u << 20, "-F 16 -n FIXED", 0x00800001);
    struct row {
        const char *what;
        std::string img, keys, has;
        size_t failures;            // "Sector Not Found" shown
        bool back;                  // the find ends back at the root
    } rows[] = {
        {"floppy, nothing found", floppy, "fZZNOTHEREZZ<Enter>", " not found", 1, true},
        {"FAT16, nothing found", fat16, "fZZNOTHEREZZ<Enter>", " not found", 1, true},
        {"FAT16, found before the start", fat16, "S3000<Enter>fline<Space>1<Space>of<Enter>", "found at", 1, false},
        {"FAT16, from past the medium", fat16, "Efline<Space>1<Space>of<Enter>", "found at", 1, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vxsession s;
        s.args = {r.img};
        s.keys = r.keys;
        s.ini = "signon off\n";
        s.timeout = 5;
        vxresult res = vxrun(s);
        EXPECT_EQ(res.code, 4) << res.err;
        size_t n = 0;
        for (size_t at = 0; (at = res.log.find("Sector Not Found", at)) != std::string::npos; at++) n++;
        EXPECT_EQ(n, r.failures) << res.log;
        EXPECT_TRUE(loghas(res.log, r.has));
        if (r.back) {
            EXPECT_EQ(vxlastsector(res.log), (long)layoutof(r.img).rootsec);
        }
    }
}

}  // namespace
