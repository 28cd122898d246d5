// The change editor in whole sessions: each row edits a data sector of a floppy with 'c',
// ends with '.', writes it with 'w', and the image must hold the expected sector with no
// other sector changed.
#include "edit/fixture.h"

using namespace edit;

namespace {

// Blanks of '.', with a few bytes worth looking at.
std::string datasector()
{
    std::string s(SECSIZE, '.');
    s[0] = 'A';
    s[1] = '\r';
    s[2] = 0;
    // 0xE5 has no character on the screen: the row that overwrites location 3 expects that column
    // of the entry line to be blank.
    s[3] = (char)0xE5;
    // With location 2 this makes exactly two zero bytes. The search row steps from 2 to 100 and
    // wraps back to 2, and the +0020 row must turn both into blanks.
    s[100] = 0;
    s[511] = 'Z';
    return s;
}

std::string floppy(const std::string &dir)
{
    std::string img = floppyimg(dir);
    vxpatch(img, (uint64_t)DATASEC * SECSIZE, datasector());
    return img;
}

// 26 + 26 + 10 + 8 characters. The first entry takes 63 of them, locations 20 to 82, and the other
// seven go to 83 to 89, so the next line shows 090. The row's keys spell the text out again;
// change both together.
const char *const TEXT70 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh";

struct changerow {
    const char *what;
    // Must end the editor itself, as each row does with '.', because the test appends 'w' and that
    // has to reach the prompt.
    const char *keys;       // after going to the data sector with writing on
    const char *lines;      // consecutive lines of the screen log
    // Turns the starting contents into the expected ones in place. Only lambdas without captures
    // convert to this pointer, so rows can use constants such as TEXT70 but no locals of the test.
    void (*expect)(std::string &sec);
};

void same(std::string &) {}

// Input of full width ends by itself: =511 and c510 need no Enter, while c4 does. The search row
// visits 0, 0, 2, 100, 2 and 1: the only 'A' is at the current location, so the first search
// stays, and the third search for 0 wraps from 100 back to 2.
const changerow changerows[] = {
    {"locations in three decimal digits, 0x41 and 0x0D shown as characters",
     "c<Enter><Space>=511.",
     "000: 41 'A'\n001: 0D ^M   =511\n511: 5A 'Z'", same},
    {"locations in three upper-case hex digits", ",c1FF<Tab>.",
     "1FF: 5A 'Z'\n000: 41 'A'", same},
    {"4 1 stores 0x41 and moves on, 4 CR stores 0x04", "c4<Enter>414<Enter>.",
     "004: 2E '.'  41\n005: 2E '.'  4\n006: 2E '.'",
     [](std::string &s) { s[4] = 0x41; s[5] = 0x04; }},
    {"CR at the last location goes to 0, Backspace at 0 to the last", "c511<Enter><BS>.",
     "511: 5A 'Z'\n\n000: 41 'A'\n\n511: 5A 'Z'", same},
    {"^m stores 0x0D, ^1 is abandoned", "c10<Enter>^1^m.",
     "010: 2E '.'  ^\n010: 2E '.'  ^M\n011: 2E '.'", [](std::string &s) { s[10] = 0x0D; }},
    {"a text of 70 characters goes on in a second entry after 63",
     "c20<Enter>\"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh<Enter>.",
     "020: 2E '.'  \"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789a\n"
     "083: 2E '.'  \"bcdefgh\n"
     "090: 2E '.'",
     [](std::string &s) { s.replace(20, 70, TEXT70); }},
    {"a text stops at the end and goes on at location 0", "c510\"xyz<Enter>.",
     "510: 2E '.'  \"xyz\n001: 0D ^M", [](std::string &s) { s[510] = 'x'; s[511] = 'y'; s[0] = 'z'; }},
    {"Esc in a text stores nothing", "c30<Enter>\"abc<Esc>.", "030: 2E '.'  \"abc\n030: 2E '.'",
     same},
    {"fills: 41 ends the value by itself, the count is hex; the location stays",
     "c30<Enter>-4110<Enter>-4,3<Enter>.",
     "030: 2E '.'  -41,10\n030: 41 'A'  -4,3\n030: 04 ^D",
     [](std::string &s) {
         // -4110 is value 41 and count 10 in hex: 16 bytes, 30 to 45. The location stays at 30, so
         // the second fill puts 04 over the first three of them; these two steps must keep their
         // order.
         s.replace(30, 16, std::string(16, 'A'));
         s.replace(30, 3, std::string(3, '\x04'));
     }},
    {"a fill wraps round from the last location to 0", "c510-5A4<Enter>.", "510: 2E '.'  -5A,4",
     [](std::string &s) { s[510] = s[511] = s[0] = s[1] = 0x5A; }},
    {"+0020 turns every zero byte into a blank", "c<Enter>+0020.", "000: 41 'A'  +00,20",
     [](std::string &s) { s[2] = s[100] = ' '; }},
    {"a replace with the same value twice changes nothing", "c<Enter>+2E2E.", "000: 41 'A'  +2E,2E",
     same},
    {"searches skip the current location, wrap, and stay when nothing else matches",
     "c<Enter>\\'A\\0<Enter>\\0<Enter>\\0<Enter>\\^M.",
     "000: 41 'A'  \\'A\n000: 41 'A'  \\0\n002: 00 ^@   \\0\n100: 00 ^@   \\0\n002: 00 ^@   \\^M\n"
     "001: 0D ^M",
     same},
    {"= with the length or more changes nothing", "c5<Enter>=512=600.",
     "005: 2E '.'  =512\n005: 2E '.'  =600\n005: 2E '.'", same},
    {"F7 is 0, ignored, then its scan code 0x41: the digit A; Right's 0x4D is ignored",
     "c<Enter><F7>1<Right>.", "000: 41 'A'\n000: 41 'A'  A1\n001: 0D ^M\n001: 0D ^M\n001: 0D ^M",
     [](std::string &s) { s[0] = (char)0xA1; }},
    {"' takes the next key as it is, a wrong second key changes nothing", "c3<Enter>'~4x.",
     "003: E5      '~\n004: 2E '.'  4\n004: 2E '.'", [](std::string &s) { s[3] = '~'; }},
    {"Tab goes to location 0", "c50<Enter><Tab>ff.", "050: 2E '.'\n000: 41 'A'  ff\n001: 0D ^M",
     [](std::string &s) { s[0] = (char)0xFF; }},
};

TEST(changeedit, sessions)
{
    for (const changerow &row : changerows) {
        SCOPED_TRACE(row.what);
        std::string dir = vxtempdir();
        std::string img = floppy(dir);
        std::string before = vxreadfile(img);
        // The 40 is typed as text while the check below uses DATASEC, so both must name the same
        // sector.
        vxresult r = editsession(img, std::string("<A-w><C-s>40<Enter>") + row.keys + "w");
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_TRUE(logcontains(r.log, row.lines));
        // Rows that use same() leave the image as it was, so for them only this line shows that
        // 'w' reached the prompt and wrote.
        EXPECT_TRUE(loghas(r.log, "*w write sector"));
        std::string want = datasector();
        row.expect(want);
        EXPECT_TRUE(changedonly(before, vxreadfile(img), DATASEC, want));
    }
}

// The help text, and the two starts that edit nothing: an empty file buffer ('C' does
// nothing at all) and a cancelled start prompt (no redraw afterwards).
TEST(changeedit, helpandemptystarts)
{
    std::string dir = vxtempdir();
    std::string img = floppy(dir);
    std::string before = vxreadfile(img);
    // The first c opens the editor, ? prints the help and '.' ends it. Then come C at the prompt
    // and a c whose start prompt is cancelled with Esc. Writing is never turned on here.
    vxresult r = editsession(img, "<C-s>40<Enter>c<Enter>?.Cc<Esc>");
    EXPECT_TRUE(logcontains(r.log, untab("\n\txx     enter hex value xx"
                                         "\n\t'c     enter ASCII char c"
                                         "\n\t^c     enter control char c"
                                         "\n\t\"s     enter string s"
                                         "\n\tCR/SP  next location"
                                         "\n\tBS     previous location"
                                         "\n\tTAB    goto location 00"
                                         "\n\t=n     goto location n"
                                         "\n\t\\xx    goto hex value xx"
                                         "\n\t\\'c    goto char c"
                                         "\n\t\\^c    goto control char c"
                                         "\n\t-x1,x2 write x1, x2 times"
                                         "\n\t+x1,x2 replace all x1, with x2"
                                         "\n\t.|ESC  end\n\n000: 41 'A'")));
    EXPECT_TRUE(logcontains(r.log, "(00000)*C\n(00000)*c change sector buffer from"));
    EXPECT_FALSE(loghas(r.log, "change file buffer"));
    int shown = 0;
    for (auto &l : r.lines)
        shown += l.rfind("Sector 40", 0) == 0;
    EXPECT_EQ(shown, 2) << "shown on arrival and after '.', not after the cancelled start";
    EXPECT_TRUE(vxreadfile(img) == before);
}

// While a file is tracked, the locations are offsets in the file, in eight decimal or
// six lower-case hex digits, and '=' takes such an offset.
TEST(changeedit, trackedfileoffsets)
{
    std::string dir = vxtempdir();
    std::string img = floppyimg(dir);
    // Two full sectors and 476 bytes more, so the file needs a third cluster.
    std::string data(1500, 'x');
    // Offset 520 is 512 + 8: location 8 of the file's second sector, the one the session opens.
    data[520] = 'Q';
    vxwritefile(dir + "/big", data);
    mtools(img, "mcopy '" + dir + "/big' ::BIG.DAT");
    // Read after mcopy, whose own changes to the image would otherwise count as the editor's.
    std::string before = vxreadfile(img);
    // BIG.DAT holds clusters 2, 3 and 4: sectors 33, 34 and 35; 34 is offset 512.
    vxresult r = editsession(img, "<A-w><C-s>34<Enter><C-t>c<Enter>=520<Enter>55.,c<Enter>.w",
                             std::string(WRITEINI) + "files on\n");
    if (!loghas(r.log, " locked"))
        GTEST_SKIP() << "file tracking is not available in this build (no file index)";
    EXPECT_TRUE(logcontains(r.log, "00000512: 78 'x'  =520\n00000520: 51 'Q'  55\n00000521: 78 'x'"));
    // From the second start, after ',' has switched to hex: 200 hex is 512, the offset of the
    // sector's first byte.
    EXPECT_TRUE(logcontains(r.log, "000200: 78 'x'"));
    std::string want = sectorof(before, 34);
    want[8] = 0x55;
    EXPECT_TRUE(changedonly(before, vxreadfile(img), 34, want));
}

}  // namespace
