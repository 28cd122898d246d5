// In-process tests of the key codes, the prompt, the two-number entry, the environment
// and the command line.
#include "../console/support.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "console/prompts.h"
#include "main/cmdloop.h"
#include "main/options.h"
#include "main/state.h"
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// A BIOS key word has the scan code in its high byte and the character in its low byte. In the
// typing area, scan codes 0x01 to 0x39, a non-zero character stands alone: 0x316E becomes 0x6E,
// 'n'. Otherwise the whole word is kept, so Shift with keypad 4, 0x4B34, stays distinct from the
// digit 0x34.
TEST(KeyCodes, FormedAndBound)
{
    struct {
        uint16_t bios;
        uint16_t code;
        // Whether a command hangs on the code. Forming a code and having a command are separate:
        // Ctrl-Z becomes 0x1A and is still unbound.
        bool bound;
    } cases[] = {
        {0x316E, 'n', true},            // a letter: the character alone
        {0x1E01, 0x01, true},           // Ctrl-A
        {0x011B, 0x1B, true},           // Esc, the lowest of the typing area
        {0x3920, 0x20, true},           // space, the highest
        {0x1C0D, 0x0D, true},           // Enter
        {0x0E08, 0x08, true},           // Backspace
        {0x0F09, 0x09, true},           // Tab
        {0x3B00, 0x3B00, true},         // F1
        {0x5400, 0x5400, true},         // Shift-F1
        {0x4B34, 0x4B34, true},         // Shift with keypad 4: previous free cluster
        {0x4D36, 0x4D36, true},
        {0x4E2B, 0x4E2B, false},        // keypad + keeps its BIOS code and does nothing
        {0x4A2D, 0x4A2D, false},        // keypad -
        {0x8500, 0x8500, false},        // F11
        {0x2C1A, 0x1A, false},          // Ctrl-Z
        {0x1300, 0x1300, false},        // Alt-R
        {0x1700, 0x1700, false},        // Alt-I
        {0x3000, 0x3000, true},         // Alt-B reaches the toggles
        {0x2D00, 0x2D00, true},         // Alt-X
        {0x5A00, 0x5A00, false},        // Shift-F7
        {0x5800, 0x5800, true},         // Shift-F5
        {0x2B5C, '\\', true},
        {0x0D3D, '=', true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bios);
        EXPECT_EQ(keycode(c.bios), c.code);
        // isbound() is given the formed code, not the BIOS word, which is what the bound column
        // refers to.
        EXPECT_EQ(isbound(keycode(c.bios)) != 0, c.bound);
    }
}

// Sets the globals behind the prompt's marks. cleanmachine() goes first so that it cannot undo the
// values set after it. The radix is missing here because the callers hand it to prompt() directly.
static void promptstate(uint16_t len, uint16_t max, int files, uint16_t indexed, int track)
{
    cleanmachine(2);
    filebuflen = len;
    filebufmax = max;
    settings[ST_FILES].value = (int16_t)files;
    nfiles = indexed;
    tracking = track;
}

// The length has five digits in decimal and four in hex: 1024 gives 0400 and 65024 gives FE00. A t
// appears before the star while tracking is on. The star turns into character 0x0F when files is
// on and more than one entry is indexed; with nfiles at 1 it stays a star.
TEST(PromptLine, LengthMarksAndEcho)
{
    struct {
        const char *what;
        uint16_t len, max;
        int radix, files;
        uint16_t nfiles;
        int track;
        const char *keys;
        // The row with trailing blanks removed, so the echo of Space cannot be seen in it.
        const char *row;
        uint16_t key;
    } cases[] = {
        {"empty, decimal", 0, 65024, 10, 0, 1, 0, "q", "(00000)*q", 'q'},
        {"hex", 1024, 65024, 16, 0, 1, 1, "<C-a>", "(0400)t*^A", 0x01},
        {"indexed files", 0, 65024, 10, 1, 5, 0, "<Space>", "(00000)\x0f", ' '},
        {"files on, nothing indexed", 0, 65024, 10, 1, 1, 0, "<F1>", "(00000)*", 0x3B00},
        {"cursor keys unechoed", 7, 65024, 10, 0, 1, 0, "<Left>", "(00007)*", 0x4B00},
        {"Esc", 0, 65024, 10, 0, 1, 0, "<Esc>", "(00000)*^[", 0x1B},
        {"Enter", 0, 65024, 10, 0, 1, 0, "<Enter>", "(00000)*^M", 0x0D},
        {"full, hex", 65024, 65024, 16, 0, 1, 0, "x", "(FE00)*x", 'x'},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        promptstate(c.len, c.max, c.files, c.nfiles, c.track);
        typekeys(c.keys);
        EXPECT_EQ(prompt(c.len, c.radix), c.key);
        EXPECT_EQ(trimmed(screenrow(1)), c.row) << "a newline comes first";
        // promptstate() sets this again for each case; the reset matters after the last one, so
        // that tracking does not stay on for later tests.
        tracking = 0;
    }
}

TEST(PromptLine, FullBufferHighlightsTheNextCell)
{
    for (int full = 0; full < 2; full++) {
        // The pair 5119 and 5120 tests the exact limit: one byte short of the maximum is not yet
        // full.
        promptstate(full ? 5120 : 5119, 5120, 0, 1, 0);
        typekeys("q");
        prompt(filebuflen, 10);
        // A text row takes 160 bytes, 80 cells of character and attribute. The prompt is on row 1
        // because a newline comes first, and "(05120)" fills columns 0 to 6, so the star is in
        // column 7.
        const uint8_t *star = mem_ptr(0xB800, 160 + 2 * 7);
        EXPECT_EQ(star[0], '*');
        // Compares two truth values, so the bright attribute 0x0F is required when full and
        // forbidden when not.
        EXPECT_EQ(star[1] == 0x0F, full == 1) << "attribute " << (int)star[1];
    }
}

TEST(GetPair, SixteenAndThirtyTwoBitForms)
{
    // The number with each label is the most characters its field takes. A field that fills up
    // ends without Enter: with width 3, "1ff0a" splits into 1ff and 0a, and with width 6,
    // "1234567" splits into 123456 and 7.
    const pairfield bytes[2] = {{" from ", 3}, {" number ", 3}};
    const pairfield sects[2] = {{" from ", 6}, {" number ", 3}};
    struct {
        const char *what;
        int form, radix, display;
        const char *keys;
        // 1 when both numbers were entered, 0 when the entry was abandoned. A first number already
        // finished stays stored even then: "5", Enter, Enter gives 0 with first at 5.
        int result;
        uint32_t first;
        uint16_t second;
        const char *row;
    } cases[] = {
        {"two decimal numbers", PAIR16, 10, 1, "12<Enter>34<Enter>", 1, 12, 34, " from 12 number 34"},
        {"hex, fields end at their length", PAIR16, 16, 1, "1ff0a<Enter>", 1, 0x1FF, 0x0A, " from 1ff number 0a"},
        {"Esc in the first field", PAIR16, 10, 1, "<Esc>", 0, 7, 9, " from"},
        {"Enter in the second field", PAIR16, 10, 1, "5<Enter><Enter>", 0, 5, 9, " from 5 number"},
        {"no labels: a comma", PAIR16, 10, 0, "5<Enter>6<Enter>", 1, 5, 6, "5,6"},
        {"prefilled kept by Esc", PAIR32, 10, 1, "<Esc>3<Enter>", 1, 100000, 3, " from 100000 number 3"},
        {"prefilled kept by a blank", PAIR32, 10, 1, "<Space>3<Enter>", 1, 100000, 3, " from 100000 number 3"},
        {"Enter alone abandons", PAIR32, 10, 1, "<Enter>", 0, 100000, 9, " from"},
        {"a typed first value", PAIR32, 10, 1, "1234567<Enter>", 1, 123456, 7, " from 123456 number 7"},
        {"hex first value", PAIR32, 16, 1, "1A2B3C2<Enter>", 1, 0x1A2B3C, 2, " from 1A2B3C number 2"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        cleanmachine(2);
        settings[ST_RADIX].value = (int16_t)c.radix;
        settings[ST_DISPLAY].value = (int16_t)c.display;
        typekeys(c.keys);
        // Typed after the case's own keys, so a getpair() that read one key too many would get z.
        typekeys("z");
        // Start values that differ from the numbers typed, so an output left alone can be told
        // from one written. 100000 does not fit in 16 bits and also serves as the prefilled value
        // of the 32-bit form.
        uint16_t first16 = 7, second = 9;
        uint32_t first32 = 100000;
        // The pointer is untyped, so the form alone tells getpair() how wide the first number is.
        // The variable passed must match it, or a 32-bit write would land on a 16-bit variable.
        int r = getpair(c.form == PAIR16 ? bytes : sects,
                        c.form == PAIR16 ? (void *)&first16 : (void *)&first32, &second, c.form);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(c.form == PAIR16 ? first16 : first32, c.first);
        // After an abandoned entry the second number is not compared, so the 9 in those rows is
        // not a requirement.
        if (r == 1) {
            EXPECT_EQ(second, c.second);
        }
        EXPECT_EQ(trimmed(screenrow(0)), c.row);
    }
}

TEST(Environment, PromptComspecAndPaths)
{
    cleanmachine(2);
    dos_putenv("PROMPT=$p$g");
    dos_putenv("COMSPEC=/bin/sh");
    // This directory does not exist, so INIT is passed over and both paths come from the program
    // path, with EXE replaced by INI and SAV.
    dos_putenv("INIT=/nonexistent-vorbix-dir");
    setpaths("/home/u/.config/vorbix/VORBIX.EXE");
    EXPECT_STREQ(promptenv, "PROMPT=$p$g(VX)");
    EXPECT_STREQ(dos_getenv("PROMPT"), "$p$g(VX)") << "what a shell started from here gets";
    EXPECT_STREQ(comspec, "/bin/sh");
    EXPECT_STREQ(inipath, "/home/u/.config/vorbix/VORBIX.INI");
    EXPECT_STREQ(savepath, "/home/u/.config/vorbix/VORBIX.SAV");

    // over-long values: the prompt is cut so the tag still fits, COMSPEC is cut
    statereset();
    std::string longprompt(60, 'p'), longcomspec(120, 'c');
    dos_putenv(("PROMPT=" + longprompt).c_str());
    dos_putenv(("COMSPEC=" + longcomspec).c_str());
    setpaths("A:\\VX.EXE");
    // The seven characters of "PROMPT=", 28 of the value and the four of the tag make 39, which is
    // PROMPTLEN - 1 and leaves room for the closing zero.
    EXPECT_EQ(std::string(promptenv), "PROMPT=" + std::string(28, 'p') + "(VX)");
    EXPECT_EQ(strlen(promptenv), (size_t)PROMPTLEN - 1);
    EXPECT_EQ(std::string(comspec), std::string(COMSPECLEN - 1, 'c'));
    EXPECT_STREQ(inipath, "A:\\VX.INI");

    // an empty prompt becomes the tag alone
    dos_putenv("PROMPT=");
    setpaths("A:\\VX.EXE");
    EXPECT_STREQ(promptenv, "PROMPT=(VX)");
}

TEST(Environment, LongPathsAreRefused)
{
    cleanmachine(2);
    char dir[] = "/tmp/vxinit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The file has to exist for INIT to be taken; the test above shows a directory without one
    // being skipped.
    std::string ini = std::string(dir) + "/VORBIX.INI";
    FILE *f = fopen(ini.c_str(), "w");
    fputs("radix=16\n", f);
    fclose(f);

    // INIT naming the file's directory is taken (with or without a trailing backslash)
    statereset();
    dos_putenv((std::string("INIT=") + dir).c_str());
    setpaths("A:\\VX.EXE");
    // The name is joined to the directory with a backslash even though the directory itself is
    // written with slashes. A trailing backslash in INIT, tried next, must not be doubled.
    EXPECT_EQ(std::string(inipath), std::string(dir) + "\\VORBIX.INI");
    EXPECT_EQ(std::string(savepath), std::string(dir) + "\\VORBIX.SAV");
    dos_putenv((std::string("INIT=") + dir + "\\").c_str());
    setpaths("A:\\VX.EXE");
    EXPECT_EQ(std::string(inipath), std::string(dir) + "\\VORBIX.INI");

    // an INIT too long for the path is refused: the search goes on next to the program
    std::string longdir = "/tmp/" + std::string(70, 'd');
    dos_putenv(("INIT=" + longdir).c_str());
    setpaths("A:\\VX.EXE");
    EXPECT_STREQ(inipath, "A:\\VX.INI");
    EXPECT_STREQ(savepath, "A:\\VX.SAV");

    // a program path too long: no file at all rather than a cut name
    std::string longprog = "/" + std::string(85, 'x') + "/VORBIX.EXE";
    setpaths(longprog.c_str());
    EXPECT_STREQ(inipath, "");
    EXPECT_STREQ(savepath, "");
    // 79 characters still fit
    std::string fits = "/" + std::string(67, 'y') + "/VORBIX.EXE";
    // Guards the sum 1 + 67 + 11 = 79, so that an edit to the name cannot quietly move the test
    // off the limit.
    ASSERT_EQ(fits.size(), 80u - 1);
    setpaths(fits.c_str());
    EXPECT_EQ(std::string(inipath), fits.substr(0, fits.size() - 3) + "INI");
    // The file goes first, because rmdir() removes only an empty directory.
    unlink(ini.c_str());
    rmdir(dir);
}

namespace {

struct optcase {
    const char *what;
    std::vector<std::string> args;
    const char *findtext;
    // 0 without a find, 1 after /f with a text, 2 when +f comes after it. The later option wins:
    // +f followed by /f gives 1.
    int startfind;
    std::string startfile;
    // -1 means that no sector was given. The number is kept as a signed 16-bit value, so 40000
    // becomes 40000 - 65536 = -25536.
    int32_t homesector;
    int drive;
    // Order matters here: a drive named after +r drops the restore, while +r after the drive keeps
    // it.
    int restore;
};

}  // namespace

TEST(CommandLine, ValuesAndDrives)
{
    std::string t100(100, 't');
    const optcase cases[] = {
        {"/fabc", {"/fabc"}, "abc", 1, "", -1, 1, 0},
        {"/f abc", {"/f", "abc"}, "abc", 1, "", -1, 1, 0},
        {"/f alone", {"/f"}, "", 0, "", -1, 1, 0},
        {"/f then +f", {"/fabc", "+f"}, "abc", 2, "", -1, 1, 0},
        {"+f then /f", {"+f", "/fabc"}, "abc", 1, "", -1, 1, 0},
        {"find text cut to 63", {"/f" + t100}, "ttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt", 1, "", -1, 1, 0},
        {"/s 1234", {"/s", "1234"}, "", 0, "", 1234, 1, 0},
        {"/sB", {"/sB"}, "", 0, "", 0, 1, 0},
        {"/sF", {"/sF"}, "", 0, "", 1, 1, 0},
        {"/sb is a file", {"/sb"}, "", 0, "b", -1, 1, 0},
        {"/sREADME.TXT", {"/sREADME.TXT"}, "", 0, "README.TXT", -1, 1, 0},
        {"/s number as 16 bits", {"/s40000"}, "", 0, "", -25536, 1, 0},
        {"/s file cut to 71", {"/s" + t100}, "", 0, std::string(71, 't'), -1, 1, 0},
        {"b:", {"b:"}, "", 0, "", -1, 2, 0},
        {"unknown drive", {"c:"}, "", 0, "", -1, 1, 0},
        {"+r then b:", {"+r", "b:"}, "", 0, "", -1, 2, 0},
        {"b: then +r", {"b:", "+r"}, "", 0, "", -1, 2, 1},
    };
    for (const optcase &c : cases) {
        SCOPED_TRACE(c.what);
        cleanmachine(2);
        // Marks drives 1 and 2, A: and B:, as present. Drive 3 is not marked, so c: counts as
        // unknown and the drive stays at 1.
        drivetable[1] = drivetable[2] = 1;
        std::vector<std::string> store = {"VORBIX.EXE"};
        store.insert(store.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        // The pointers lead into the strings of store, so store must be complete before this loop;
        // adding to it later could move them.
        for (auto &a : store) argv.push_back(a.data());
        // Closes the list with a null pointer, as main() receives it; the count passed below
        // leaves it out.
        argv.push_back(nullptr);
        int drive = 1;
        getoptions((int)store.size(), argv.data(), drivetable, &drive);
        EXPECT_STREQ(findtext, c.findtext);
        EXPECT_EQ(startfind, c.startfind);
        EXPECT_EQ(std::string(startfile), c.startfile);
        EXPECT_EQ(homesector, c.homesector);
        EXPECT_EQ(drive, c.drive);
        EXPECT_EQ(restoreatstart, c.restore);
    }
}

TEST(CommandLine, FlagsAndPathOverrides)
{
    cleanmachine(2);
    std::string longpath(100, 'p');
    // Covers both ways of giving a value: /r has it attached, /x takes it from the next argument.
    std::vector<std::string> store = {"VORBIX.EXE", "/5", "/m", "/@", "+s", "/r" + longpath, "/x", "OTHER.INI"};
    std::vector<char *> argv;
    for (auto &a : store) argv.push_back(a.data());
    int drive = 1;
    getoptions((int)store.size(), argv.data(), drivetable, &drive);
    EXPECT_EQ(lines50, 1);
    EXPECT_EQ(smallbuf, 1);
    EXPECT_EQ(settings[ST_SIGNON].value, 0);
    EXPECT_EQ(saveonexit, 1);
    // A path given by option is cut to fit, unlike a path built by setpaths(), which is given up
    // when it is too long.
    EXPECT_EQ(std::string(savepath), std::string(PATHLEN - 1, 'p'));
    EXPECT_STREQ(inipath, "OTHER.INI");
}
