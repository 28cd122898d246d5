// The settings table, VORBIX.INI and the toggles.
#include "../console/support.h"
#include "config/readini.h"
#include "config/toggles.h"
#include "console/prompts.h"
#include "index/track.h"
#include "main/commands.h"
#include <cstdio>
#include <string>
#include <unistd.h>

// Every call makes a fresh directory, so the file can bear the exact name VORBIX.INI. Binary mode
// keeps "\r\n" and a missing final newline just as the case spells them. The caller hands the
// returned path to removeini.
static std::string tempini(const std::string &text)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vxini-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/VORBIX.INI";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// The file goes first because rmdir removes only an empty directory. The directory is the path up
// to its last slash: "/tmp/vxini-abc/VORBIX.INI" gives "/tmp/vxini-abc".
static void removeini(const std::string &path)
{
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

namespace {

struct inicase {
    const char *what;
    std::string text;
    settingname name;           // the setting looked at
    int value;
    // The permission to write, kept apart from the "write" setting: after "write on" the setting
    // is still 0 while this flag is 1.
    int writeok;
};

}  // namespace

TEST(IniFile, Grammar)
{
    // "display" and 92 blanks fill the first piece of 99, which is then a name without a value.
    // "off" arrives alone in the second piece as an unknown name, so display keeps its 1.
    std::string longline = "display" + std::string(92, ' ') + "off\n";     // 99, then "off"
    // "mask off" and 91 blanks make 99 characters, so "verify off" starts the second piece behind
    // four blanks. Both settings end up 0, which takes two rows of the table to check.
    std::string split = "mask off" + std::string(91, ' ') + "    verify off\n";
    // Where the expected value is the default, as with display 1 or radix 10, the row shows that a
    // line was ignored or corrected. The radix rows mark both edges of the range: 2 and 26 are
    // kept, 1 and 27 fall back to 10.
    const inicase cases[] = {
        {"radix=16", "radix=16\n", "radix", 16, 0},
        {"radix: 0x10 reads 0, corrected", "radix: 0x10\n", "radix", 10, 0},
        {"radix 1 corrected", "radix 1\n", "radix", 10, 0},
        {"radix 27 corrected", "radix 27\n", "radix", 10, 0},
        {"radix 2 kept", "radix 2\n", "radix", 2, 0},
        {"radix 26 kept", "radix 26\n", "radix", 26, 0},
        {"write on grants, write stays off", "write on\n", "write", 0, 1},
        {"Expert then verify yes", "Expert\nverify yes\n", "verify", 1, 1},
        {"Expert turns display off", "Expert\nverify yes\n", "display", 0, 1},
        {"Expert: write is off after start", "Expert\n", "write", 0, 1},
        {"Expert: files on", "Expert\n", "files", 1, 1},
        {"Expert: signon off", "Expert\n", "signon", 0, 1},
        {"Expert must be exact", "expert\n", "files", 0, 0},
        {"names are case-sensitive", "DISPLAY off\n", "display", 1, 0},
        {"values are not", "display OFF\n", "display", 0, 0},
        {"1 is not on", "display 1\n", "display", 0, 0},
        {"onn is not on", "files onn\n", "files", 0, 0},
        {"YES is on", "files YES\n", "files", 1, 0},
        {"comments and sections", "  ; display off\n/ display off\n[display off]\n", "display", 1, 0},
        {"comment after the value", "display off\ndisplay=on ; comment\n", "display", 1, 0},
        {"comma and colon separate", "files,on\ntranslate:on\n", "translate", 1, 0},
        {"name without value", "display\n", "display", 1, 0},
        {"unknown name", "nosuch off\ndisplay off\n", "display", 0, 0},
        {"i/o=7 becomes 0", "i/o=7\n", "i/o", 0, 0},
        {"i/o=-1 becomes 0", "i/o=-1\n", "i/o", 0, 0},
        {"i/o=1", "i/o=1\n", "i/o", 1, 0},
        {"settings after the separator", "signon off\nfilter on\n", "filter", 1, 0},
        {"Debug by its capital", "Debug on\n", "Debug", 1, 0},
        {"a long line is read in pieces of 99", longline, "display", 1, 0},
        {"the second piece is a line of its own", split, "verify", 0, 0},
        {"the first piece too", split, "mask", 0, 0},
        {"no final newline", "verify off", "verify", 0, 0},
        {"DOS line ends", "files on\r\nverify off\r\n", "files", 1, 0},
        {"empty file", "", "display", 1, 0},
    };
    for (const inicase &c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are global and outlive a row. Without the reset, display turned off by an
        // Expert row would still be 0 when the "DISPLAY off" row expects 1.
        settingsreset();
        std::string path = tempini(c.text);
        // The result says that a file was read, not that its lines were good: an empty file and a
        // corrected radix also give 1.
        EXPECT_EQ(readini(path.c_str()), 1);
        EXPECT_EQ(setval(c.name), c.value);
        EXPECT_EQ(writeok, c.writeok);
        removeini(path);
    }
}

// An empty name or "none" in any case means no file is wanted and gives 0, while a path that
// cannot be opened gives -1. In both cases the settings must stay untouched.
TEST(IniFile, NotRead)
{
    cleanmachine(2);
    EXPECT_EQ(readini(""), 0);
    EXPECT_EQ(readini("none"), 0);
    EXPECT_EQ(readini("NoNe"), 0);
    EXPECT_EQ(readini("/nonexistent/dir/VORBIX.INI"), -1);
    EXPECT_EQ(setval("radix"), 10);
    EXPECT_EQ(setval("i/o"), 2) << "defaults stay without a file";
}

TEST(Settings, TableOrderAndLookups)
{
    cleanmachine(2);
    // The order counts, since the listing and the letter toggles both follow it. The nameless
    // records are at index 14, between the two groups of settings, and at index 19, the end.
    const char *names[] = {"display", "get", "home", "mask", "verify", "write", "strip",
                           "convert", "files", "Debug", "ascii", "partial", "logical",
                           "translate", nullptr, "radix", "signon", "i/o", "filter", nullptr};
    for (int i = 0; i < NSETTINGS; i++) {
        if (names[i]) EXPECT_STREQ(settings[i].name, names[i]);
        else EXPECT_EQ(settings[i].name, nullptr);
    }
    EXPECT_EQ(findsetting("radix", settings, NSETTINGS), ST_RADIX);
    EXPECT_EQ(findsetting("radix", settings, ST_SEP), -1) << "only the first count records";
    EXPECT_EQ(findsetting("debug", settings, NSETTINGS), -1);
    // A missing value arrives as null and reads as off or 0. parsenum stops at the first character
    // that is no digit, so "0x10" is 0, and it lets -3 through: limits such as those of radix and
    // i/o are applied elsewhere.
    EXPECT_EQ(parsebool(nullptr), 0);
    EXPECT_EQ(parsebool("On"), 1);
    EXPECT_EQ(parsebool("yEs"), 1);
    EXPECT_EQ(parsebool("true"), 0);
    EXPECT_EQ(parsenum(nullptr), 0);
    EXPECT_EQ(parsenum("16"), 16);
    EXPECT_EQ(parsenum("0x10"), 0);
    EXPECT_EQ(parsenum("abc"), 0);
    EXPECT_EQ(parsenum("-3"), -3);
}

TEST(Settings, ShowParametersWithDefaults)
{
    cleanmachine(2);
    showparams('Z');
    EXPECT_EQ(trimmed(screenrow(0)), " parameters");
    EXPECT_EQ(screenrow(1).substr(0, 60), "ON:  display home mask verify strip convert partial logical ");
    EXPECT_EQ(screenrow(2).substr(0, 43), "OFF: get write files Debug ascii translate ");
    // The row is in the high byte and the column in the low one. Column 43 is the length of the
    // OFF line compared above, so nothing follows "translate ".
    EXPECT_EQ(cursorpos(), 2 << 8 | 43) << "the last line stays open";
}

TEST(Settings, LetterToggles)
{
    // The search for each letter starts at the record where the last one stopped. In "wm" the w
    // flips write at index 5, and mask at index 3 is already behind it. In "vv" the second v finds
    // verify again and flips it back.
    struct {
        const char *letters;
        int display, mask, verify, write;
    } cases[] = {
        {"mvw", 1, 0, 0, 1},
        {"wm", 1, 1, 1, 1},     // letters must come in table order
        {"dv", 0, 1, 0, 0},
        {"vd", 1, 1, 0, 0},
        {"vv", 1, 1, 1, 0},     // the cursor stays on a flipped record
        {"xyz", 1, 1, 1, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.letters);
        settingsreset();
        togglesettings(c.letters, settings);
        EXPECT_EQ(settings[ST_DISPLAY].value, c.display);
        EXPECT_EQ(settings[ST_MASK].value, c.mask);
        EXPECT_EQ(settings[ST_VERIFY].value, c.verify);
        EXPECT_EQ(settings[ST_WRITE].value, c.write);
        EXPECT_EQ(writeok, 0) << "letters never grant writing";
    }
}

TEST(Settings, SetParametersCommand)
{
    cleanmachine(2);
    // The keys are queued beforehand because setparams reads them itself.
    typekeys("mvw<Enter>");
    setparams('z');
    EXPECT_EQ(settings[ST_MASK].value, 0);
    EXPECT_EQ(settings[ST_VERIFY].value, 0);
    EXPECT_EQ(settings[ST_WRITE].value, 1);
    EXPECT_EQ(trimmed(screenrow(3)), "mvw");
}

TEST(Settings, AltKeys)
{
    cleanmachine(2);
    // An Alt key has its scan code in the high byte and 0 in the low byte: 0x30 is B, 0x11 is W
    // and 0x20 is D. The result is 1 only when a setting was flipped.
    EXPECT_EQ(togglekey(0x3000, settings), 0) << "Alt-B has no setting";
    EXPECT_EQ(togglekey(0x1100, settings), 0) << "Alt-W needs the file's permission";
    EXPECT_EQ(settings[ST_WRITE].value, 0);
    // Neither refused key may print anything.
    EXPECT_EQ(trimmed(screenrow(0)), "");
    EXPECT_EQ(togglekey(0x2000, settings), 1);
    EXPECT_EQ(settings[ST_DISPLAY].value, 0);
    EXPECT_EQ(screenrow(0).substr(0, 12), "display:OFF ");
    writeok = 1;
    EXPECT_EQ(togglekey(0x1100, settings), 1);
    EXPECT_EQ(settings[ST_WRITE].value, 1);
    EXPECT_EQ(trimmed(screenrow(0)), "display:OFF write:ON");
    // while a file is tracked an Alt key also turns "get" off
    settings[ST_GET].value = 1;
    // Alt-B has no setting of its own, so the change to "get" can come only from tracking. The
    // flag is global and is cleared again at the end.
    tracking = 1;
    altcmd(0x3000);
    EXPECT_EQ(settings[ST_GET].value, 0);
    tracking = 0;
}
