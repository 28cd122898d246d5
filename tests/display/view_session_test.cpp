// The sector view in whole sessions: partial and full dumps, CR, /5, radix 16, the glyph
// and filter modes of the character column, the text view.
#include "sessions.h"

namespace {

// A floppy with a byte pattern in sector 35 (cluster 4), where the view is sent first.
struct patterned {
    // The order of the members matters: they are initialised as declared, and img needs dir.
    std::string dir = vxtempdir();
    std::string img = floppyimg(dir);
    // Byte i holds i modulo 256, so the second half of the sector repeats the first and only the
    // addresses tell those lines apart.
    std::string sec = pattern(512);
    patterned() { vxpatch(img, 35 * 512, sec); }
};

TEST(viewsession, PartialViewThenTheRest)
{
    patterned p;
    // The first Enter ends the sector number; the second is the CR at the prompt that asks for the
    // rest.
    vxresult r = session({p.img}, "<C-s>35<Enter><Enter>");
    EXPECT_TRUE(logcontains(r.log, "\nSector 35, Cluster 4:1\n" + lines16(p.sec, 0, 128) + "\n"));
    // CR: 128..496 and no status line before them.
    std::string rest = lines16(p.sec, 128, 512);
    EXPECT_TRUE(logcontains(r.log, rest));
    auto at = r.log.find(rest);
    // Without a match, at would be npos and the substr below would take the whole log.
    ASSERT_NE(at, std::string::npos);
    std::string before = r.log.substr(0, at);
    // Cuts out the last line before the rest. The search starts at size - 2 to skip the newline
    // that ends that line and find the one before it.
    before = before.substr(before.rfind('\n', before.size() - 2) + 1);
    // The line must begin with the prompt and the echoed key, which shows that nothing, such as a
    // status line, was written in between.
    EXPECT_EQ(before.rfind("(00000)*^M", 0), 0u) << before;
}

TEST(viewsession, KilobyteSectorsRestWrapsToTheStart)
{
    std::string dir = vxtempdir();
    std::string img = vxmkfat(dir, "k.img", 4 << 20, "-S 1024");
    // Starting at 7 makes the first byte 07, so the bytes differ from the low digits of their
    // addresses.
    std::string sec = pattern(1024, 7);
    vxpatch(img, 40 * 1024, sec);
    vxresult r = session({"--drive", "C:=" + img}, "<C-s>40<Enter><Enter>");
    EXPECT_TRUE(loghas(r.log, "\nSector 40, Cluster 6:4\n"));
    EXPECT_TRUE(logcontains(r.log, lines16(sec, 0, 128, 4)));
    // The rest is 56 lines from 0128 to 1008, an empty line, then the 8 lines from 0000 to 0112
    // again, with the prompt right after them.
    EXPECT_TRUE(logcontains(r.log, "(00000)*^M\n" + lines16(sec, 128, 1024, 4) + "\n" +
                                       lines16(sec, 0, 128, 4) + "(00000)*"));
}

TEST(viewsession, FullDumpWithPartialOff)
{
    patterned p;
    vxresult r = session({p.img}, "<C-s>35<Enter>", "partial off\n");
    std::string b = "Sector 35, Cluster 4:1\n";
    // 512 is 21 * 24 + 8, so this gives 22 lines, the last with only 8 bytes.
    for (unsigned pos = 0; pos < 512; pos += 24) b += line24(p.sec, pos) + "\n";
    b += "(00000)*";
    EXPECT_TRUE(logcontains(r.log, b));
    // Glyphs can take several UTF-8 bytes, so their byte length is swapped for 24 columns: 5 for
    // the address, 51 for the hex groups and 24 characters fill exactly 80.
    EXPECT_EQ(line24(p.sec, 0).size() - glyphcol(p.sec.substr(0, 24)).size() + 24, 80u);
}

TEST(viewsession, FiftyLinesShowTheWholeSector)
{
    patterned p;
    vxresult r = session({p.img, "/5"}, "<C-s>35<Enter>");
    // All 32 lines come at once, with no CR in the keys.
    EXPECT_TRUE(logcontains(r.log, "\nSector 35, Cluster 4:1\n" + lines16(p.sec, 0, 512) + "\n"));
}

TEST(viewsession, RadixSixteenAddressesAreLowerCase)
{
    patterned p;
    // The typed number is read in the radix too: 23 is 2 * 16 + 3 = 35. The status line still
    // shows the sector in decimal.
    vxresult r = session({p.img}, "<C-s>23<Enter><Enter>", "radix=16\n");
    EXPECT_TRUE(logcontains(r.log, "\nSector 35, Cluster 4:1\n" + lines16(p.sec, 0, 128, 3, 16)));
    EXPECT_TRUE(logcontains(r.log, lines16(p.sec, 128, 512, 3, 16)));
    // Address 0x1f0 is 496, and 496 modulo 256 is 0xf0, the first byte of that line.
    EXPECT_TRUE(loghas(r.log, "\n1f0: f0 f1 f2 f3"));
}

// ---- the character column ---------------------------------------------------------------

const std::string oddbytes("\x00\xff\x07\xe5\x1b\x0d\x0a\x08" "ABCDEFGH", 16);

TEST(viewsession, GlyphModeShowsControlsAsGlyphs)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxpatch(img, 35 * 512, oddbytes);
    vxresult r = session({img}, "<C-s>35<Enter>");
    // 0x00 and 0xFF become the two dots; the control bytes after them, CR, LF and BS included,
    // must appear as glyphs and not move the cursor.
    EXPECT_TRUE(logcontains(r.log, "000: 00 ff 07 e5 1b 0d 0a 08 41 42 43 44 45 46 47 48 .." +
                                       glyphs("\x07\xe5\x1b\x0d\x0a\x08") + "ABCDEFGH"));
}

TEST(viewsession, FilterModeShowsControlsAsDots)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxpatch(img, 35 * 512, oddbytes);
    vxresult r = session({img}, "<C-s>35<Enter>", "filter on\n");
    // Here 0x07 and the four bytes after 0xE5 turn into dots as well, while 0xE5 keeps its glyph.
    EXPECT_TRUE(logcontains(r.log, "000: 00 ff 07 e5 1b 0d 0a 08 41 42 43 44 45 46 47 48 ..." +
                                       glyphs("\xe5") + "....ABCDEFGH"));
}

TEST(viewsession, FilterModeFullDumpWrapsAtTheScreenEdge)
{
    patterned p;
    vxresult r = session({p.img}, "<C-s>35<Enter>", "partial off\nfilter on\n");
    // The first 24 bytes, 0x00 to 0x17, are all controls and give 24 dots. The row is exactly 80
    // columns wide.
    std::string first = "000: 0001020304050607 08090a0b0c0d0e0f 1011121314151617 " +
                        std::string(24, '.');
    // 0x18 to 0x1F give eight dots, and from offset 32 the bytes are printable and stand for
    // themselves.
    std::string second = "024: 18191a1b1c1d1e1f 2021222324252627 28292a2b2c2d2e2f ........" +
                         p.sec.substr(32, 16);
    // A single newline between the rows: a full row must not leave an empty line behind it.
    EXPECT_TRUE(logcontains(r.log, first + "\n" + second));
}

TEST(viewsession, GlyphsReachTheScreenButNotRedirectedOutput)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxpatch(img, 35 * 512, std::string(512, 'Z'));
    vxsession s;
    s.args = {img};
    s.keys = "<C-s>35<Enter>";
    // vxrun is called directly to set stdoutfile, so QUIET, which session() would add, has to be
    // put in here.
    s.ini = std::string(QUIET) + "i/o=0\n";
    s.stdoutfile = dir + "/out.txt";
    vxresult r = vxrun(s);
    // Without the newlines, which went to the file, the glyphs pile up on one row.
    EXPECT_TRUE(loghas(r.log, "Z"));
    EXPECT_EQ(r.log.find("Sector 35"), std::string::npos);
    EXPECT_NE(r.out.find("Sector 35, Cluster 4:1"), std::string::npos) << r.out;
    // The hex part ends in its blank and the line end follows at once, where the screen would have
    // the glyphs.
    EXPECT_NE(r.out.find("000: 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a \r\n"),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ZZ"), std::string::npos);
    EXPECT_EQ(r.log.find("5a 5a"), std::string::npos);
}

// ---- the text view ------------------------------------------------------------------------

const std::string text("Hello\r\nWorld\x07\x08\x00\xff!\x9b.", 19);

// One combination of text filter settings and what it leaves of the second line of the text.
struct textcase {
    const char *what;
    const char *ini;
    std::string shown;
    std::string tail = "\n(00000)*";    // what follows: the prompt, or the sector's zeros
};

TEST(viewsession, TextViewFiltersControlBytes)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxpatch(img, 35 * 512, text);
    // Strip drops 0x9B, while masking turns it into 0x1B, shown as a glyph. With convert on, the
    // zeros that fill the sector are written out too, so that row expects <00><00> where the
    // others expect the prompt.
    const textcase cases[] = {
        {"strip (the default)", "", "World!."},
        // Masked, 0xFF becomes 0x7F, which is shown; the other controls are dropped.
        {"mask", "strip off\n", "World" + glyphs("\x7f") + "!" + glyphs("\x1b") + "."},
        // Converted, BEL, BS, NUL and 0xFF are written as hex before the drop could apply.
        {"convert", "strip off\nmask off\n", "World<07><08><00><ff>!<9b>.", "<00><00>"},
        {"none", "strip off\nmask off\nconvert off\n", "World!" + glyphs("\x9b") + "."},
    };
    for (const textcase &c : cases) {
        vxresult r = session({img}, "<C-s>35<Enter><S-F3>", c.ini);
        // CR LF in the text must come out as one line break in all four modes, convert included.
        EXPECT_TRUE(loghas(r.log, "(00000)*\n\nHello\n" + c.shown + c.tail)) << c.what;
    }
}

TEST(viewsession, AsciiSettingShowsTextUnderTheStatusLine)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxpatch(img, 35 * 512, text);
    vxresult r = session({img}, "<C-s>35<Enter>", "ascii on\n");
    // The default strip applies here too, so the second line is "World!." as in the first row
    // above, with no view key pressed.
    EXPECT_TRUE(logcontains(r.log, "\nSector 35, Cluster 4:1\n\nHello\nWorld!.\n\n(00000)*"));
}

}  // namespace
