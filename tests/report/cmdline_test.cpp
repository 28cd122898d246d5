// The report options on the host command line: what is refused (exit 64, one line on
// standard error, nothing written), and the progress line that only a terminal sees.
#include "fixture.h"

namespace {

using namespace rtest;

std::string img()
{
    static std::string d = vxtempdir(), i = vxmkfat(d, "c.img", 1474560, "");
    return i;
}

struct badline {
    std::vector<std::string> args;      // "IMG" stands for the image
    const char *why;                    // part of the message
};

const badline badlines[] = {
    {{"--owners"},                          "needs a value"},
    {{"--owners", "5-3", "IMG"},            "'5-3': the range ends before it starts"},
    {{"--owners", "7,x7", "IMG"},           "'x7' is no sector number or range"},
    {{"--owners", "@/no/such/list", "IMG"}, "No such file or directory"},
    {{"--owners", "--json", "IMG"},         "needs a value, not an option"},
    {{"--find", "", "IMG"},                 "needs the text"},
    {{"--find", std::string(256, 'x'), "IMG"}, "longer than 255 characters"},
    {{"--check", "--find", "x", "IMG"},     "one report at a time (--check is given)"},
    {{"--map-text", "--check", "IMG"},      "one report at a time"},
    {{"--check=yes", "IMG"},                "takes no value"},
    {{"--json", "IMG"},                     "belongs to a report"},
    {{"--check", "--ignore-case", "IMG"},   "belongs to --find"},
    {{"--map-text", "--json", "IMG"},       "not records"},
    {{"--check", "IMG", "/@"},              "a report takes no VORBIX options but a drive letter"},
    {{"--check", "IMG", "d:"},              "drive d:: nothing is mounted on that letter"},
    {{"--check", "IMG", "a:", "a:"},        "a report reads one drive"},
    {{"--map", "/no/such/dir/m.svg", "IMG"}, "no such directory to write the map into"},
    {{"--map", "/tmp", "IMG"},              "names a directory, not a file"},
    // not the demo disk: a report with no image is a mistake
    {{"--check"},                           "--check: a report needs an image"},
    {{"--map-text"},                        "--map-text: a report needs an image"},
    // a list for another, bigger drive
    {{"--owners", "2880-2899", "IMG"},      "sectors 2880-2899 lie beyond the drive's 2880 sectors"},
};

void PrintTo(const badline &b, std::ostream *os)
{
    for (auto &a : b.args) *os << (a.size() > 20 ? a.substr(0, 20) + "..." : a) << " ";
}

struct Refused : ::testing::TestWithParam<badline> {};

TEST_P(Refused, WithExit64AndOneLine)
{
    const badline &b = GetParam();
    std::vector<std::string> args;
    for (auto &a : b.args) args.push_back(a == "IMG" ? img() : a);
    rptresult r = report(args);
    EXPECT_EQ(r.code, 64) << dump(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vorbix: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(b.why), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, Refused, ::testing::ValuesIn(badlines),
                         [](const auto &info) { return std::to_string(info.index); });

// The screen log on standard output would mix with the report.
TEST(Cmdline, NoScreenLogOnStandardOutput)
{
    std::string err = vxtempdir() + "/err";
    int rc = vxsh(std::string(VX_BINARY) + " --screen-log - --check '" + img() + "' >/dev/null 2>'" + err + "'");
    EXPECT_EQ(rc, 64);
    EXPECT_EQ(vxreadfile(err), "vorbix: --screen-log -: the report is written to standard output\n");
}

TEST(Cmdline, AMapNamedWithAtIsToldApart)
{
    std::string map = vxtempdir() + "/r.map";
    vxwritefile(map, "0x0 ?\n0x0 0x400 -\n");
    rptresult r = report({"--owners", "@" + map, img()});
    EXPECT_EQ(r.code, 64);
    EXPECT_NE(r.err.find("a ddrescue map is named without the @"), std::string::npos) << r.err;
}

// The map is never written over an image that is mounted, under any name.
// A list or a ddrescue map is a regular file: a fifo would hold the start until someone
// writes to it, a device would be read without end.
TEST(Cmdline, ListsAreRegularFiles)
{
    std::string d = vxtempdir(), fifo = d + "/list";
    ASSERT_EQ(vxsh("mkfifo '" + fifo + "'"), 0);
    for (const std::string &list : {"@" + fifo, fifo, std::string("@/dev/zero"), std::string("/dev/zero")}) {
        SCOPED_TRACE(list);
        rptresult r = report({"--owners", list, img()});
        EXPECT_EQ(r.code, 64) << dump(r);
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
}

TEST(Cmdline, MapOverAnImageIsRefused)
{
    std::string dir = vxtempdir(), i = vxmkfat(dir, "x.img", 1474560, "");
    std::string before = vxreadfile(i);
    vxsh("ln -s '" + i + "' '" + dir + "/link.svg'");
    rptresult r = report({"--map", dir + "/link.svg", i});
    EXPECT_EQ(r.code, 64) << dump(r);
    EXPECT_NE(r.err.find("that is the image of drive A:"), std::string::npos) << r.err;
    EXPECT_EQ(vxreadfile(i), before);
}

// The drive letter after the images picks the drive of the report.
TEST(Cmdline, DriveLetterPicksTheDrive)
{
    std::string dir = vxtempdir(), other = vxmkfat(dir, "b.img", 1474560, "");
    vxpatch(other, 13, std::string(1, '\x03'));
    EXPECT_EQ(report({"--check", img()}).code, 0);
    EXPECT_EQ(report({"--check", "--drive", "b:=" + other, img(), "b:"}).code, 1);
}

// Standard error is a terminal under script(1): the progress line is drawn there and
// wiped at the end; redirected, it never appears.
TEST(Cmdline, ProgressOnlyOnATerminal)
{
    if (vxsh("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1)";
    std::string out = vxtempdir() + "/out";
    std::string tty = vxshout("script -qfec \"" + std::string(VX_BINARY) + " --find NOSUCH '" + img() +
                              "' >'" + out + "'\" /dev/null");
    EXPECT_NE(tty.find("\rfind 0%"), std::string::npos) << tty;
    EXPECT_EQ(tty.substr(tty.size() - 1), "\r");
    EXPECT_EQ(vxreadfile(out), "sector\toffset\tbyte\tregion\tcluster\towner\tshort\n");
    rptresult r = report({"--find", "NOSUCH", img()});
    EXPECT_EQ(r.err, "");
}

} // namespace

namespace {

TEST(Cmdline, HelpListsTheReports)
{
    std::string help = vxshout(std::string(VX_BINARY) + " --help");
    for (const char *w : {"--check", "--owners LIST", "--find TEXT", "--ignore-case", "--json", "--map FILE",
                          "--map-text", "ddrescue map"})
        EXPECT_NE(help.find(w), std::string::npos) << w;
}

} // namespace
