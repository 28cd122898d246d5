// --find: every place of a text, against grep -b -o -a -F on the image's bytes.
#include "fixture.h"

namespace {

using namespace rtest;

// A floppy with texts planted where a search goes wrong: across a sector boundary and a
// cluster boundary, at the very end of the drive, runs that overlap themselves, bytes
// no keyboard gives, in the root directory and the FAT.
std::string plantedimage()
{
    static std::string dir = vxtempdir(), img;
    if (!img.empty()) return img;
    img = vxmkfat(dir, "f.img", 1474560, "-n FINDME");
    itest::mt(img, "cd '" + dir + "'; seq 1 4000 > s; mcopy -i \"$I\" s ::SEQ.TXT; mmd -i \"$I\" ::DIR;"
                   "printf 'a needle in a haystack' > n; mcopy -i \"$I\" n ::DIR/NEEDLE.TXT");
    vxpatch(img, 40 * 512 - 3, "needle");                // across sectors 39 and 40
    vxpatch(img, 1000 * 512 + 100, "aaaaaaa NeEdLe");     // a run of seven a's
    vxpatch(img, 2000 * 512 + 7, std::string("\x00\xFF\x09needle\x0D\x0A", 11));
    vxpatch(img, 1474560 - 6, "needle");                 // the last bytes of the drive
    return img;
}

// Byte offsets of the matches grep -o gives (not overlapping, as it finds them).
std::vector<std::string> grepped(const std::string &img, const std::string &pattern, bool nocase)
{
    std::string pat = vxtempdir() + "/pat";
    vxwritefile(pat, pattern);
    std::string o = vxshout("LC_ALL=C grep -b -o -a -F " + std::string(nocase ? "-i " : "") + "-f '" + pat +
                            "' '" + img + "' | cut -d: -f1");
    return vxlines(o);
}

struct findcase {
    const char *text;           // as typed, with the find command's escapes
    std::string bytes;          // what they stand for
    bool nocase;
};

const findcase finds[] = {
    // text               the bytes                     --ignore-case
    {"needle",            "needle",                     false},
    {"needle",            "needle",                     true},
    {"aaa",               "aaa",                        false},
    {"\\x00\\xff\\tneedle", std::string("\x00\xFF\tneedle", 9), false},
    {"le\\r",             "le\r",                       false},
    {"3999\\n4000",       "3999\n4000",                 false},
    {"NOSUCHTEXT",        "NOSUCHTEXT",                 false},
};

void PrintTo(const findcase &f, std::ostream *os) { *os << f.text << (f.nocase ? " -i" : ""); }

struct Finds : ::testing::TestWithParam<findcase> {};

TEST_P(Finds, EveryPlaceThatGrepFinds)
{
    const findcase &f = GetParam();
    std::string img = plantedimage();
    std::vector<std::string> args = {"--find", f.text, img};
    if (f.nocase) args.insert(args.begin(), "--ignore-case");
    rptresult r = report(args);
    std::vector<std::string> want;
    if (f.bytes.find('\n') == std::string::npos) {
        want = grepped(img, f.bytes, f.nocase);
    } else {
        // grep reads lines: a text with a newline is found by its place in the bytes
        std::string all = readall(img);
        for (size_t p = all.find(f.bytes); p != std::string::npos; p = all.find(f.bytes, p + f.bytes.size()))
            want.push_back(std::to_string(p));
    }
    EXPECT_EQ(column(r, 2), want) << dump(r);
    EXPECT_EQ(r.code, want.empty() ? 0 : 1);
    for (const auto &row : r.rows) {
        unsigned long long at = std::stoull(row[2]);
        EXPECT_EQ(row[0] + " " + row[1], std::to_string(at / 512) + " " + std::to_string(at % 512));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Finds, ::testing::ValuesIn(finds),
                         [](const auto &info) { return std::to_string(info.index); });

// Each place is told by region, cluster and owner as --owners tells its sector.
TEST(Find, PlacesNameTheirOwners)
{
    std::string img = plantedimage();
    rptresult r = report({"--find", "needle", img});
    ASSERT_GE(r.rows.size(), 3u) << dump(r);
    std::string list;
    for (const auto &row : r.rows) list += (list.empty() ? "" : ",") + row[0];
    rptresult o = report({"--owners", list, img});
    ASSERT_EQ(o.rows.size(), r.rows.size());
    for (size_t i = 0; i < r.rows.size(); i++) {
        std::vector<std::string> a = r.rows[i], b = o.rows[i];
        EXPECT_EQ(a[3] + " " + a[4] + " " + a[5], b[1] + " " + b[2] + " " + b[4]);
    }
    // the file's own text: in \DIR\NEEDLE.TXT
    bool infile = false;
    for (const auto &row : r.rows) infile |= row[5] == "\\DIR\\NEEDLE.TXT";
    EXPECT_TRUE(infile) << dump(r);
    rptresult t = report({"--find", "haystack", img}), j = report({"--find", "haystack", "--json", img});
    ASSERT_EQ(t.rows.size(), 1u);
    const auto &h = t.rows[0];
    EXPECT_EQ(j.out, "{\"sector\":" + h[0] + ",\"offset\":" + h[1] + ",\"byte\":" + h[2] +
                         ",\"region\":\"data\",\"cluster\":" + h[4] + ",\"owner\":\"\\\\DIR\\\\NEEDLE.TXT\",\"short\":\"\\\\DIR\\\\NEEDLE.TXT\"}\n");
}

// A sector that cannot be read is said so and skipped; the search goes on after it.
TEST(Find, UnreadableSectorsAreSkipped)
{
    std::string img = plantedimage();
    rptresult r = report({"--drive", "a:=" + img + ",bad=40", "--find", "needle"});
    std::vector<std::string> all = grepped(img, "needle", false), got = column(r, 2);
    EXPECT_EQ(got.size() + 1, all.size()) << dump(r);
    EXPECT_EQ(r.err, "vorbix: sector 40 cannot be read: Data Error (CRC)\n");
    EXPECT_EQ(r.code, 1);
}

} // namespace
