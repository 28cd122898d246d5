// VORBIX.SAV in-process: the bytes a save writes, round trips through the text stream,
// the files a restore refuses, and the show form.
#include "../console/support.h"
#include "config/savestate.h"
#include "diskio/diskinfo.h"
#include "main/state.h"
#include "platform/bios.h"
#include "platform/bios/screen.h"
#include "platform/version.h"
#include "support/session.h"
#include <cstring>
#include <string>

namespace {

struct SaveState : ::testing::Test {
    std::string dir, path;
    void SetUp() override
    {
        cleanmachine(2);
        dir = vxshorttempdir();     // the messages name the file on one screen line
        path = dir + "/VORBIX.SAV";
    }
    static void setstate(int drive, uint32_t sec, std::initializer_list<uint32_t> t, const char *find)
    {
        diskinfo.drive = drive;
        sector = sec;
        memset(tags, 0, sizeof tags);
        int i = 0;
        for (uint32_t v : t) tags[i++] = v;
        memset(findtext, 0, sizeof findtext);
        memcpy(findtext, find, strlen(find));
    }
};

std::string header()
{
    return std::string("; VORBIX.SAV ") + vx_version + " " + statedate + "\r\n";
}

// Lowest byte first, built by shifting so that the host's byte order does not matter: 300 is 0x12C
// and gives 2C 01 00 00.
std::string le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i));
    return s;
}

// The 109 data bytes of a state, before text-mode translation.
std::string data(uint16_t drive, uint32_t sec, std::initializer_list<uint32_t> t, const std::string &find)
{
    std::string s;
    s += (char)drive;
    s += (char)(drive >> 8);
    s += le32(sec);
    size_t n = 0;
    for (uint32_t v : t) s += le32(v), n++;
    for (; n < NTAGS; n++) s += le32(0);
    // find may have at most 63 characters. The subtraction is unsigned, so 64 would ask for a huge
    // string and throw.
    s += find + std::string(63 - find.size(), '\0');
    return s;
}

// A line feed gets a CR in front even when it already follows one: 0D 0A becomes 0D 0D 0A. A lone
// CR passes unchanged.
std::string crlf(const std::string &s)
{
    std::string o;
    for (char c : s) o += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return o;
}

// What a call wrote on the standard error stream (redirected here, so not the screen).
// What f writes on the standard error stream, which is the screen as under DOS: the
// rows it fills on a cleared screen, each ended by CR LF as it was written.
template <class F> std::string errout(F f)
{
    scr_reset(bios_rows());
    f();
    std::string s;
    for (int r = 0; r < bios_rows(); r++) {
        std::string row = trimmed(screenrow(r));
        // Blank rows are dropped, so an empty result means that no visible text was written.
        if (!row.empty()) s += row + "\r\n";
    }
    return s;
}

// Blank rows stay as bare line feeds, unlike in errout, so a test can require an empty line
// between two texts.
std::string screen()
{
    std::string s;
    for (int r = 0; r < bios_rows(); r++) s += trimmed(screenrow(r)) + "\n";
    return s;
}

}  // namespace

TEST_F(SaveState, ExampleByteForByteAndBack)
{
    setstate(3, 10, {0, 300}, "abc");
    ASSERT_EQ(savestate(path.c_str()), 1);
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, at which a plain literal would end. Sector 10 is 0A 00
    // 00 00, and its 0A gets a CR in front as if it ended a line. Eight zero tags follow the two
    // given, and 3 + 60 bytes fill the 63 of the find text.
    std::string want = header() + "\x03\x00"s + "\r\n\x00\x00\x00"s + le32(0) + le32(300)
                       + std::string(8 * 4, '\0') + "abc" + std::string(60, '\0');
    EXPECT_EQ(vxreadfile(path), want);

    // These values differ from the saved ones in every field checked below, so a field that
    // loadstate failed to set would show.
    setstate(1, 99, {7, 7, 7}, "other");
    findlen = 5;
    ASSERT_EQ(loadstate(path.c_str(), 0), 1);
    EXPECT_EQ(diskinfo.drive, 3);
    EXPECT_EQ(sector, 10u);
    EXPECT_EQ(tags[0], 0u);
    EXPECT_EQ(tags[1], 300u);
    EXPECT_EQ(tags[2], 0u);
    EXPECT_STREQ(findtext, "abc");
    EXPECT_EQ(findlen, 3) << "Enter alone at the next find repeats the restored text";
    EXPECT_STREQ(findshown, "abc");
}

// Numbers are stored low byte first, so 0x0A0D is 0D 0A 00 00 and stands in the file as 0D 0D 0A
// 00 00. Reading must take out the added CR and no other.
TEST_F(SaveState, BytesOfTheTextStreamSurviveARoundTrip)
{
    std::string t63(63, 'x'), t62(62, 'y');
    struct {
        const char *what;
        uint32_t sec;
        uint32_t tag1;
        std::string find;
        std::string findback;
    } cases[] = {
        {"sector 13 is a lone CR", 13, 0, "a", "a"},
        {"sector 26 is the DOS end-of-file byte", 26, 0x1A1A, "b", "b"},
        {"sector 10 is a line feed", 10, 0x0A0A0A0A, "c", "c"},
        {"CR LF inside a number", 0x0A0D, 0x0D0A0D0A, "d", "d"},
        {"CR LF in the find text", 5, 0, "x\r\ny\r", "x\r\ny\r"},
        {"62 characters and the NUL", 1, 0, t62, t62},
        {"63 characters without a NUL", 1, 0, t63, t63},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Tag 9 is the last one, so a byte lost or gained before it would shift its value.
        setstate(2, c.sec, {0, c.tag1, 0, 0, 0, 0, 0, 0, 0, 9}, c.find.c_str());
        ASSERT_EQ(savestate(path.c_str()), 1);
        // The header's CR LF is first cut to a bare line feed, because crlf adds the CR again;
        // otherwise the line would end in CR CR LF.
        EXPECT_EQ(vxreadfile(path), crlf(header().substr(0, header().size() - 2) + "\n"
                                         + data(2, c.sec, {0, c.tag1, 0, 0, 0, 0, 0, 0, 0, 9}, c.find)));
        setstate(1, 0, {}, "");
        ASSERT_EQ(loadstate(path.c_str(), 0), 1);
        EXPECT_EQ(diskinfo.drive, 2);
        EXPECT_EQ(sector, c.sec);
        EXPECT_EQ(tags[1], c.tag1);
        EXPECT_EQ(tags[9], 9u);
        EXPECT_EQ(std::string(findtext), c.findback);
        EXPECT_EQ(findlen, c.findback.size());
    }
}

TEST_F(SaveState, OnlyAWholeSavedStateIsTaken)
{
    std::string good = crlf(data(3, 40, {0, 41}, "zz"));
    std::string random;
    uint32_t x = 12345;
    for (int i = 0; i < 300; i++) {
        x = x * 1103515245 + 12345;
        random += (char)(x >> 16);
    }
    struct {
        const char *what;
        std::string file;
        int result;
        const char *says;       // on the screen, after the path
    } cases[] = {
        {"another version's header", "; VORBIX.SAV VORBIX 0.9 Jan  1 1999\r\n" + good, 1, nullptr},
        {"a header ended by LF alone", "; VORBIX.SAV x\n" + good, 1, nullptr},
        {"empty", "", 0, "not a saved state"},
        {"a header cut short", "; VORBIX.SA", 0, "not a saved state"},
        {"the header alone", header(), 0, "saved state cut short"},
        {"one byte short", header() + good.substr(0, good.size() - 1), 0, "saved state cut short"},
        {"one byte too many", header() + good + "!", 0, "not a saved state"},
        // what a text editor leaves after the last line
        {"CR LF after the data", header() + good + "\r\n", 1, nullptr},
        {"blanks, LFs and a lone CR after the data", header() + good + " \n\n \r", 1, nullptr},
        {"a byte after trailing blanks", header() + good + "\r\n  x", 0, "not a saved state"},
        {"a tab after the data", header() + good + "\t", 0, "not a saved state"},
        {"no header", good + good, 0, "not a saved state"},
        {"random bytes", random, 0, "not a saved state"},
        {"drive 0", header() + crlf(data(0, 40, {}, "")), 0, "not a saved state"},
        {"drive 27", header() + crlf(data(27, 40, {}, "")), 0, "not a saved state"},
        {"a header longer than 99 characters",
         "; VORBIX.SAV " + std::string(100, 'v') + "\r\n" + good, 0, "not a saved state"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        cleanmachine(2);
        vxwritefile(path, c.file);
        setstate(1, 7, {0, 8}, "keep");
        findlen = 4;
        std::string err = errout([&] { EXPECT_EQ(loadstate(path.c_str(), 0), c.result); });
        if (c.result) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(sector, 40u);
            EXPECT_EQ(tags[1], 41u);
            EXPECT_STREQ(findtext, "zz");
            continue;
        }
        EXPECT_EQ(diskinfo.drive, 1);
        EXPECT_EQ(sector, 7u);
        EXPECT_EQ(tags[1], 8u);
        EXPECT_STREQ(findtext, "keep");
        EXPECT_EQ(findlen, 4);
        EXPECT_EQ(err, path + ": " + c.says + "\r\n");
        EXPECT_EQ(loadstate(path.c_str(), 1), 0) << "nor shown";
    }
}

TEST_F(SaveState, FilesThatCannotBeOpened)
{
    // No saved state yet: silent, whether the file or its directory is missing.
    for (std::string p : {path, dir + "/none/VORBIX.SAV"}) {
        std::string err = errout([&] {
            // The second argument 0 restores the state, 1 only shows it. Both have to stay silent
            // here.
            EXPECT_EQ(loadstate(p.c_str(), 0), 0);
            EXPECT_EQ(loadstate(p.c_str(), 1), 0);
        });
        EXPECT_EQ(err, "") << p;
    }
    // A directory where the file should be is an error worth a word.
    EXPECT_EQ(errout([&] { EXPECT_EQ(loadstate(dir.c_str(), 0), 0); }), dir + ": Permission denied\r\n");
    // Loading from this path is silent, but saving to it must report the failure.
    std::string nodir = dir + "/none/VORBIX.SAV";
    EXPECT_EQ(errout([&] { EXPECT_EQ(savestate(nodir.c_str()), 0); }), nodir + ": Path not found\r\n");
}

TEST_F(SaveState, ShowWritesTheFileInTheRadix)
{
    struct {
        int radix;
        const char *tagged;
    } cases[] = {
        {10, "tagged: 1:300 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:4096"},
        {16, "tagged: 1:12c 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:1000"},
    };
    // Covers both escapes of the shown text: the backslash is doubled and the byte 01 appears as
    // \x01. Tag 0 holds 5 and is not expected in the list.
    setstate(3, 10, {5, 300, 0, 0, 0, 0, 0, 0, 0, 4096}, "a\\b\x01");
    ASSERT_EQ(savestate(path.c_str()), 1);
    for (auto &c : cases) {
        SCOPED_TRACE(c.radix);
        cleanmachine(2);
        // Has to follow cleanmachine, which puts the settings back to their defaults.
        settings[ST_RADIX].value = (int16_t)c.radix;
        setstate(1, 1, {}, "");
        ASSERT_EQ(loadstate(path.c_str(), 1), 1);
        EXPECT_EQ(diskinfo.drive, 1) << "showing changes nothing";
        EXPECT_EQ(sector, 1u);
        std::string head = header().substr(0, header().size() - 2);
        // The tags follow the radix, 300 turning into 12c, while the sector is expected as 10 in
        // both runs.
        std::string want = head + "\n\ndisk: C:\nsector: 10\n" + c.tagged + "\nfind: a\\\\b\\x01\n";
        EXPECT_NE(screen().find(want), std::string::npos) << screen();
    }
}
