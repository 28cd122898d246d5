// Drive statistics, the boot record, directory sectors, the layout help and the
// initialisation file in whole sessions.
#include "sessions.h"
#include "bootgolden.h"
#include "platform/version.h"

namespace {

// Runs the program on disk images with a scripted list of keys and searches the resulting screen
// log for the expected text. A test first builds its image and patches bytes where it needs
// unusual contents, then starts the session, because the keys act on the image as it is at that
// point. The directory tests share one image plan, whose order of files fixes the cluster numbers
// they expect. The initialisation file tests mostly share a fifty-line file that is long enough to
// pause twice.
TEST(recordsession, StatisticsOfAFloppyWithoutLabel)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({img}, "<BS>");
    // The numbers follow from the floppy's layout: the root starts at 1 + 2 * 9 = 19, the size is
    // 2880 * 512 = 1474560, and the last track is 2880 / 18 / 2 - 1 = 79.
    std::string rows = untab(
        " Serial No:" + std::string(vx_version) + "\t  Drive Size: 1474560\t  Root Sector: 19\n"
        " Buffer Size: 65024\t  Sectors: 0-2879\t  Data Sector: 32\n"
        " DOS Version: 6.22\t  Sector Size: 512\t  Reserved Sectors: 1\n"
        " Number of Drives: 2\t  Clusters: 2-2848\t  Hidden Sectors: 0\n"
        " Current Drive: A:\t  Cluster Size: 512\t  Tracks: 0-79\n"
        " Media: mkfs.fat\t  Sectors/Cluster: 1\t  Heads: 0-1\n"
        " Volume: ?          \t  Number FATs: 2\t  Sectors: 1-18\n"
        " Serial ID:\t\t  Sectors/FAT: 9\t  Sector Size: 512\n"
        " Current Dir: \\\n");
    EXPECT_TRUE(logcontains(r.log, rows));
    // The Backspace that asks for the statistics is itself echoed as ^H after the prompt.
    EXPECT_TRUE(loghas(r.log, "(00000)*^H\n\n Serial No:"));
}

// Text from the disk carries no control the console would act on: the bell, CR, LF, ESC
// and BS in the OEM name and the label are their glyphs, or dots in filter mode, and
// every line of the statistics stays where it is.
TEST(recordsession, DiskTextIsShownNotActedOn)
{
    std::string dir = vxtempdir(), img = floppyimg(dir, "-n MYDISK");
    const std::string ctl = "\x07\x0d\x0a\x1b\x08";
    // Both patches keep the field widths: the OEM name at byte 3 takes 2 + 5 + 1 = 8 bytes, and
    // the label, the first root entry in sector 19, takes 2 + 5 + 4 = 11. A longer text would run
    // into the fields behind them.
    vxpatch(img, 3, "OE" + ctl + "Z");
    vxpatch(img, 19 * 512, "MY" + ctl + "K   ");
    struct { const char *what, *keys; std::string shown; } rows[] = {
        {"glyphs", "<BS>", glyphs(ctl)},
        {"filter", "*<BS>", "....."},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.what);
        vxresult r = session({img}, row.keys);
        // laid out with five columns standing for the five controls
        std::string want = untab(
            " Current Drive: A:\t  Cluster Size: 512\t  Tracks: 0-79\n"
            " Media: OE#####Z\t  Sectors/Cluster: 1\t  Heads: 0-1\n"
            " Volume: MY#####K   \t  Number FATs: 2\t  Sectors: 1-18\n"
            " Serial ID:\t\t  Sectors/FAT: 9\t  Sector Size: 512\n");
        // Replaced only after untab, so the tab stops are worked out with one column for each
        // control, whatever number of bytes its glyph takes in the log. The loop ends because
        // neither replacement contains the marker.
        for (size_t at; (at = want.find("#####")) != std::string::npos;) want.replace(at, 5, row.shown);
        EXPECT_TRUE(logcontains(r.log, want));
    }
    // The same rule for text from the initialisation file: ESC [2J would clear an ANSI screen if
    // it were acted on. The spelled-out "ESC [2J" is ordinary text and must stay as it is.
    vxresult r = session({img}, "x", "; a bell \x07 and ESC [2J \x1b[2J\n");
    EXPECT_TRUE(loghas(r.log, "\n; a bell " + glyphs("\x07") + " and ESC [2J " + glyphs("\x1b") + "[2J\n"));
}

TEST(recordsession, BootRecordOfAFloppy)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({img}, "<C-s>0<Enter><S-F5>");
    // The prompt on both sides pins the whole output, so an extra line before or after the record
    // fails the test as well.
    EXPECT_TRUE(logcontains(r.log, "(00000)*" + untab(floppybootshown) + "\n(00000)*"));
}

TEST(recordsession, JumpLinesOfOtherSectors)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    // Only three bytes of sector 40 change, which is why its OEM name still reads as zeros. The
    // two bytes after E9 appear as separate four-digit numbers, 2A as 002A and 01 as 0001. Sector
    // 41 is not patched and gives the "unknown" line.
    vxpatch(img, 40 * 512, "\xe9\x2a\x01");
    vxresult r = session({img}, "<C-s>40<Enter><S-F5><C-s>41<Enter><S-F5>");
    EXPECT_TRUE(logcontains(r.log, untab("(00000)*\nJMP 002A:0001\nOEM name:\t\t\t0000000000000000")));
    EXPECT_TRUE(loghas(r.log, "(00000)*\nunknown\nOEM name:"));
}

TEST(recordsession, BootRecordOfALargePartition)
{
    std::string dir = vxtempdir();
    // 100000 sectors do not fit the 16-bit count, so that field is 0 and the 32-bit one holds
    // 186A0 hex.
    std::string img = vxmkfat(dir, "big.img", 100000ull * 512, "-F 16");
    vxresult r = session({"--drive", "C:=" + img}, "<C-s>0<Enter><S-F5>");
    EXPECT_TRUE(loghas(r.log, "\nnumber of sectors in logical image:  0000\n"));
    EXPECT_TRUE(loghas(r.log, "\nnumber of logical sectors:           000186A0\n"));
}

// ---- directory sectors ----------------------------------------------------------------------

// A root with a label, a file written at 13:45:58 on 2001-02-03, a subdirectory and a
// deleted file.
std::string dirimg(const std::string &dir)
{
    vximage plan;
    plan.mkfs = "-n MYDISK";
    // The order matters: HELLO.TXT gets cluster 2, SUB cluster 3 and GONE.TXT cluster 4, and the
    // tests below rely on these numbers. GONE.TXT is removed last, so that its entry stays behind
    // as a deleted one.
    plan.files = {vxlabel("MYDISK"), {"HELLO.TXT", "hello\n", "", "2001-02-03 13:45:58"},
                  {"SUB/"}, {"GONE.TXT", "gone file\n"}, vxremove("GONE.TXT")};
    return vxmkimage(dir, "f.img", plan);
}

TEST(recordsession, RootAsEntries)
{
    std::string dir = vxtempdir(), img = dirimg(dir);
    vxresult r = session({img}, "<C-s>19<Enter><S-F4>");
    const std::string hdr = "   File           Attr    Time       Date       Cluster      Size";
    EXPECT_TRUE(logcontains(r.log, "(00000)*\n\n" + hdr + "\n"));
    EXPECT_TRUE(loghas(r.log, "\n   MYDISK  .       Vol    "));
    // FAT stores seconds in units of two, so 13:45:58 is kept as 29, and the row expects that
    // stored number.
    EXPECT_TRUE(loghas(r.log, "\n   HELLO   .TXT   ____A   13:45:29   02/03/01         2         6\n"));
    // Deletion overwrites the first character of the name with E5, shown here as its glyph. The
    // cluster and size remain, hence 4 and 10 in the next check. The 3 before the newline is the
    // end of SUB's line.
    EXPECT_TRUE(loghas(r.log, "         3\n   " + glyphs("\xe5") + "ONE    .TXT   ____A   "));
    EXPECT_TRUE(loghas(r.log, "         4        10\n    unused\n"));
    // SUB shows no size.
    size_t at = r.log.find("\n   SUB     .      ___D_   ");
    ASSERT_NE(at, std::string::npos) << r.log;
    std::string sub = r.log.substr(at + 1, r.log.find('\n', at + 1) - at - 1);
    // The line ends with the cluster.
    EXPECT_EQ(sub.substr(sub.size() - 10), "         3") << sub;
}

TEST(recordsession, DotEntriesOfASubdirectory)
{
    std::string dir = vxtempdir(), img = dirimg(dir);
    // Cluster 2 begins at sector 33, after 1 reserved, 18 FAT and 14 root sectors, so cluster 3 is
    // sector 34.
    vxresult r = session({img}, "<C-s>34<Enter><S-F4>");   // cluster 3, SUB
    EXPECT_TRUE(loghas(r.log, "\n   .       .      ___D_   "));
    EXPECT_TRUE(loghas(r.log, "\n   ..      .      ___D_   "));
    // The first entry points to SUB's own cluster, 3. The second points to the parent, and FAT
    // writes the root as cluster 0.
    struct { const char *name, *end; } dots[] = {{"\n   .       .", "         3"},
                                                  {"\n   ..      .", "         0"}};
    for (auto &d : dots) {
        size_t at = r.log.find(d.name);
        ASSERT_NE(at, std::string::npos);
        std::string line = r.log.substr(at + 1, r.log.find('\n', at + 1) - at - 1);
        EXPECT_EQ(line.substr(line.size() - 10), d.end) << "no size on a directory: " << line;
    }
}

TEST(recordsession, TranslateShowsRootSectorsAsEntries)
{
    std::string dir = vxtempdir(), img = dirimg(dir);
    vxresult r = session({img}, "<C-s>19<Enter><C-s>34<Enter>", "translate on\n");
    EXPECT_TRUE(logcontains(r.log, "\nSector 19  ROOT 1:14\n\n   File           Attr"
                                   "    Time       Date       Cluster      Size\n\n   MYDISK  ."
                                   "       Vol    " ) == false);  // the label line has a time
    // The 14 is the length of the root in sectors: 224 entries * 32 bytes / 512.
    EXPECT_TRUE(loghas(r.log, "\nSector 19  ROOT 1:14\n\n   File           Attr"));
    // SUB is not the current directory and the index is not built: a dump.
    EXPECT_TRUE(loghas(r.log, "\nSector 34, Cluster 3:1\n000: 2e 20 20 20"));
}

TEST(recordsession, EntryLayoutHelp)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    // Each Shift-F6 asks again and takes one key. The case of the letter counts: b answers "not
    // yet", while B leaves the line without an answer.
    vxresult r = session({img}, "<S-F6>d<S-F6>b<S-F6>B<S-F6>f");
    std::string help = untab(
        "(00000)* Dir Boot Fat ?\n"
        "\n"
        "\tDirectory Entry:\n"
        "\n"
        "\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
        "\t|     filename         |  ext   |at| reserved |\n"
        "\n"
        "\t10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F\n"
        "\t|    reserved    |time |date |start|file size |\n"
        "\n"
        "\tnote: DRDOS uses the reserved area for deleted\n"
        "\t      file first char and password info.\n"
        "\n"
        "(00000)* Dir Boot Fat ? not yet\n"
        "(00000)* Dir Boot Fat ?\n"
        "(00000)* Dir Boot Fat ? not yet\n");
    EXPECT_TRUE(logcontains(r.log, help));
}

// ---- the initialisation file ----------------------------------------------------------------

std::string fiftylines()
{
    std::string ini = QUIET;
    for (int i = 2; i <= 50; i++) {
        char l[40];
        snprintf(l, sizeof l, i == 30 ? "; line %02d is 100%% %%s %%d\n" : "; line %02d\n", i);
        ini += l;
    }
    return ini;
}

vxresult inisession(const std::string &keys, const std::vector<std::string> &extra = {})
{
    vxsession s;
    s.args = extra;
    // The image goes in front, so options passed by a test follow it.
    s.args.insert(s.args.begin(), vxsharedfloppy());
    s.keys = keys;
    s.ini = fiftylines();
    return vxrun(s);
}

TEST(inisession, PausesAfterLines22And45)
{
    vxresult r = inisession("x");        // the script ends at the first pause
    EXPECT_TRUE(loghas(r.log, "VORBIX.INI File Contents:\n\nsignon off\n; line 02\n"));
    EXPECT_TRUE(loghas(r.log, "; line 22\n<more>"));
    EXPECT_EQ(r.log.find("; line 23"), std::string::npos);

    r = inisession("xa");
    EXPECT_TRUE(loghas(r.log, "; line 22\n; line 23\n"));
    EXPECT_TRUE(loghas(r.log, "; line 45\n<more>"));
    EXPECT_TRUE(loghas(r.log, "\n; line 30 is 100% %s %d\n"));
    EXPECT_EQ(r.log.find("; line 46"), std::string::npos);

    // Five lines are left after the second pause, so the display runs out to the prompt without a
    // third.
    r = inisession("xa<F1>");            // an extended key goes on as well
    EXPECT_TRUE(logcontains(r.log, "; line 45\n; line 46\n; line 47\n; line 48\n; line 49\n"
                                   "; line 50\n\n(00000)*"));
}

TEST(inisession, EscEndsAtAPause)
{
    vxresult r = inisession("x<Esc>n");
    // The n after Esc must reach the prompt as a command, which shows that Esc ended the display
    // and swallowed nothing more.
    EXPECT_TRUE(loghas(r.log, "; line 22\n\n(00000)*n next sector"));
    EXPECT_EQ(r.log.find("; line 23"), std::string::npos);
}

TEST(inisession, PathNoneShowsNothing)
{
    // Three spellings, because the word is recognised whatever its case.
    for (const char *opt : {"/xnone", "/xNONE", "/xNoNe"}) {
        vxresult r = inisession("x", {opt});
        EXPECT_TRUE(loghas(r.log, "(00000)*x\n(00000)*")) << opt;
        EXPECT_EQ(r.log.find("File Contents"), std::string::npos) << opt;
    }
}

// The report goes to DOS handle 2, the console: it is on the screen even though the
// host's standard error is a file, and not in that file.
TEST(inisession, MissingFileReportsTheErrorOnTheScreen)
{
    // options, environment, the report on the screen
    struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        // In the first row the x before NOFILE.INI is the echo of the typed command, not part of
        // the file name.
        const char *shown;
    } rows[] = {
        {{"/xNOFILE.INI"}, {}, "(00000)*xNOFILE.INI: No such file or directory\n"},
        {{}, {{"INIT", "A:\\NOPE"}}, "/vorbix/VORBIX.INI: No such file or directory\n"},
    };
    for (auto &row : rows) {
        SCOPED_TRACE(row.shown);
        vxsession s;
        s.args = {vxmkfat(vxtempdir(), "f.img", 1474560), "/@"};
        s.args.insert(s.args.end(), row.args.begin(), row.args.end());
        // Alt-X ends the program from the script, and the exit code must be 0 despite the reported
        // error.
        s.keys = "x<A-x>";
        s.env = row.env;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(loghas(r.log, row.shown));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.log.find("File Contents"), std::string::npos);
    }
}

}  // namespace
