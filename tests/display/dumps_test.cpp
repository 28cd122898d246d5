// The dump layouts and the text view, with the character column in filter mode so that
// everything goes through the captured hooks.
#include "capture.h"

namespace {

class dumps : public displaytest {
protected:
    uint8_t buf[5000];
    void fillcount(unsigned n)
    {
        for (unsigned i = 0; i < n; i++) buf[i] = (uint8_t)i;
    }
};

std::string addr(const std::string &line) { return line.substr(0, line.find(':')); }

TEST_F(dumps, PartialDumpIsEightLinesWithDecimalAddresses)
{
    fillcount(512);
    EXPECT_EQ(dump16(buf, 0, 512, 128, 10), 128);
    auto l = lines(out());
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "000: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ................");
    EXPECT_EQ(l[3], "032: 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f  !\"#$%&'()*+,-./");
    EXPECT_EQ(addr(l[8]), "112");
}

TEST_F(dumps, WholeSectorInHexHasLowerCaseAddresses)
{
    fillcount(512);
    EXPECT_EQ(dump16(buf, 0, 512, 512, 16), 0);     // the end of the buffer was reached
    auto l = lines(out());
    ASSERT_EQ(l.size(), 33u);
    EXPECT_EQ(addr(l[1]), "000");
    EXPECT_EQ(addr(l[27]), "1a0");
    EXPECT_EQ(addr(l[32]), "1f0");
    EXPECT_EQ(l[32].substr(5, 48), "f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff ");
    EXPECT_EQ(l[32].substr(53), std::string("\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe.", 16));
}

TEST_F(dumps, StartNearTheEndWrapsAfterAnEmptyLine)
{
    fillcount(512);
    EXPECT_EQ(dump16(buf, 504, 512, 256, 10), 240);
    auto l = lines(out());
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[1], "504: f8 f9 fa fb fc fd fe ff \xf8\xf9\xfa\xfb\xfc\xfd\xfe.");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(addr(l[3]), "000");
    EXPECT_EQ(addr(l[17]), "224");
}

TEST_F(dumps, StartAtOrBeyondTheLengthBeginsAtZero)
{
    fillcount(512);
    for (uint16_t start : {512, 600}) {
        clear();
        EXPECT_EQ(dump16(buf, start, 512, 32, 10), 32);
        auto l = lines(out());
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(addr(l[1]), "000");
        EXPECT_EQ(addr(l[2]), "016");
    }
}

TEST_F(dumps, RestOfAKilobyteSectorWrapsToTheStart)
{
    // What CR shows of a 1024-byte sector: 128..1023, an empty line, 0..127.
    fillcount(1024);
    EXPECT_EQ(dump16(buf, 128, 1024, 1024, 10), 128);
    auto l = lines(out());
    ASSERT_EQ(l.size(), 1u + 56 + 1 + 8);
    EXPECT_EQ(addr(l[1]), "0128");
    EXPECT_EQ(addr(l[56]), "1008");
    EXPECT_EQ(l[57], "");
    EXPECT_EQ(addr(l[58]), "0000");
    EXPECT_EQ(addr(l[65]), "0112");
}

TEST_F(dumps, FullDumpFillsEightyColumnsAndEndsWithEightBytes)
{
    fillcount(512);
    dump24(buf, 512, 10);
    std::string s = out();
    // Filter mode writes no newline: the lines end by the screen's wrap at column 80.
    ASSERT_EQ(s[0], '\n');
    s = s.substr(1);
    ASSERT_EQ(s.size(), 21u * 80 + 30);
    for (unsigned i = 0; i < 22; i++) {
        char a[8];
        snprintf(a, sizeof a, "%03u: ", i * 24);
        EXPECT_EQ(s.substr(i * 80, 5), a) << i;
    }
    EXPECT_EQ(s.substr(0, 80),
              "000: 0001020304050607 08090a0b0c0d0e0f 1011121314151617 "
              "........................");
    EXPECT_EQ(s.substr(21 * 80), "504: f8f9fafbfcfdfeff \xf8\xf9\xfa\xfb\xfc\xfd\xfe.");
}

// Sectors of 1024 bytes and more have four-digit addresses; the full dump's lines must
// still fill exactly 80 columns, or every line wraps.
TEST_F(dumps, FullDumpOfLargeSectorsStaysWithinEightyColumns)
{
    struct row { uint16_t len; int radix; const char *first; const char *last; };
    const row rows[] = {
        // len   radix first   last line's address
        {1024, 10, "0000:", "1008:"},
        {2048, 10, "0000:", "2040:"},
        {4096, 16, "0000:", "0ff0:"},
    };
    static_assert(sizeof rows / sizeof rows[0] == 3);
    for (const row &r : rows) {
        clear();
        fillcount(r.len);
        dump24(buf, r.len, r.radix);
        std::string s = out().substr(1);
        unsigned full = r.len / 24;
        ASSERT_GE(s.size(), full * 80u) << r.len;
        EXPECT_EQ(s.substr(0, 6), std::string(r.first) + "0") << r.len;
        EXPECT_EQ(s.substr(80, 5), r.radix == 10 ? "0024:" : "0018:") << r.len;
        EXPECT_EQ(s.substr(full * 80, 5), r.last) << r.len;
    }
}

TEST_F(dumps, FilterModeShowsControlsAndFFAsDots)
{
    const uint8_t b[16] = {0x07, 0xFF, 0xE5, 0x00, 0x1B, 0x20, 0x7F, 0xFE, 'a', 'Z', 0x0D, 0x0A,
                           0x08, 0x09, 0x80, 0x1F};
    dump16(b, 0, 16, 16, 10);
    // A 16-byte buffer has two-digit addresses: the column starts at 52.
    EXPECT_EQ(lines(out())[1].substr(52), "..\xe5.. \x7f\xfe" "aZ....\x80.");
}

// While a file is tracked the addresses are the file's offsets, eight decimal or six hex
// digits whatever the buffer's length.
TEST_F(dumps, TrackedFileOffsetsAsAddresses)
{
    fillcount(512);
    tracking = 1;
    uint32_t base = trackoffset();
    // radix, first address, header of the paged text view
    struct { int radix; const char *dumpfmt, *textfmt; } rows[] = {
        {10, "%08lu", "%lu:"}, {16, "%06lx", "%lx:"},
    };
    for (auto r : rows) {
        char a[16], t[16];
        clear();
        EXPECT_EQ(dump16(buf, 496, 512, 32, r.radix), 16);
        auto l = lines(out());
        ASSERT_EQ(l.size(), 4u);
        snprintf(a, sizeof a, r.dumpfmt, (unsigned long)(base + 496));
        EXPECT_EQ(addr(l[1]), a) << r.radix;
        EXPECT_EQ(l[2], "");
        snprintf(a, sizeof a, r.dumpfmt, (unsigned long)base);
        EXPECT_EQ(addr(l[3]), a) << r.radix;
        clear();
        showtext(buf, 100, 512, 1, r.radix);
        snprintf(t, sizeof t, r.textfmt, (unsigned long)(base + 100));
        EXPECT_EQ(lines(out())[1], t) << r.radix;
    }
    tracking = 0;
}

// ---- the text view ----------------------------------------------------------------------

struct textcase {
    const char *what;
    int strip, mask, convert;
    std::string bytes;
    std::string shown;      // after the two leading newlines
};

const textcase textcases[] = {
    // what                          strip mask convert  bytes            shown
    {"controls dropped",             0, 0, 0, std::string("AB\r\n\x07\x08\x00\xff" "C", 9), "AB\nC"},
    {"mask clears the top bit",      0, 1, 0, "x\x9by",     "x\x1by"},
    {"mask wins over convert",       0, 1, 1, "x\x9by",     "x\x1by"},
    {"strip drops",                  1, 1, 1, "x\x9by",     "xy"},
    {"convert writes hex",           0, 0, 1, "x\x9by",     "x<9b>y"},
    {"none: 0x9B unchanged",         0, 0, 0, "x\x9by",     "x\x9by"},
    {"masked to a bell, dropped",    0, 1, 0, "x\x87y",     "xy"},
    {"tab and form feed kept",       1, 0, 0, "a\tb\x0c" "c", "a\tb\x0c" "c"},
};

TEST_F(dumps, TextViewFiltersBytes)
{
    setfloppy();
    for (const textcase &c : textcases) {
        setvalue("strip", c.strip);
        setvalue("mask", c.mask);
        setvalue("convert", c.convert);
        clear();
        auto len = (uint16_t)c.bytes.size();
        EXPECT_EQ(showtext((const uint8_t *)c.bytes.data(), 0, len, 0, 10), 0) << c.what;
        EXPECT_EQ(out(), "\n\n" + c.shown) << c.what;
    }
}

TEST_F(dumps, ConvertedBytesCountFourColumns)
{
    // 19 converted bytes fill 76 columns: the next byte counts a further line. With the
    // line limit of a paged view (21) this shows in where the view stops.
    setvalue("strip", 0);
    setvalue("mask", 0);
    setvalue("convert", 1);
    for (unsigned i = 0; i < sizeof buf; i++) buf[i] = 0x9B;
    uint16_t next = showtext(buf, 0, sizeof buf, 1, 10);
    EXPECT_EQ(next, 19u * 21 + 1);
}

TEST_F(dumps, PagedViewStopsAfterTwentyOneLinesAndContinues)
{
    for (unsigned i = 0; i < 5000; i++) buf[i] = (uint8_t)("line\n"[i % 5]);
    uint16_t next = showtext(buf, 0, 5000, 1, 10);
    EXPECT_EQ(next, 105);
    std::string expect = "\n0:\n";
    for (int i = 0; i < 21; i++) expect += "line\n";
    EXPECT_EQ(out(), expect + "\n105:");

    clear();
    EXPECT_EQ(showtext(buf, next, 5000, 1, 16), 210);
    EXPECT_TRUE(out().rfind("\n69:\n", 0) == 0) << out();
    EXPECT_EQ(out().substr(out().size() - 4), "\nD2:");
}

TEST_F(dumps, PagedViewAtTheEndWrapsToZero)
{
    const uint8_t t[] = "ab";
    EXPECT_EQ(showtext(t, 0, 2, 1, 10), 0);
    EXPECT_EQ(out(), "\n0:\nab\n0:");
}

}  // namespace
