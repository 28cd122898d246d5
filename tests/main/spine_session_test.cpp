// Whole sessions of the start-up, the prompt, the dispatch, help, usage, the options,
// VORBIX.INI, the toggles and the ways out.
#include "support/session.h"
#include "helpgolden.h"
#include "platform/version.h"
#include <string>

namespace {

// The 1474560 bytes make 2880 sectors of 512. A test that keeps two images in one directory has to
// name them, since both would otherwise be a.img.
std::string floppy(const std::string &dir, const std::string &name = "a.img")
{
    return vxmkfat(dir, name, 1474560);
}

// Line ends as a back-end sends them to redirected standard output.
std::string withends(const std::string &text, const std::string &end)
{
    // Each '\n' becomes the whole of end and other characters pass unchanged: "a\nb" with "\r\n"
    // gives "a\r\nb". The text must come in with bare '\n', or a '\r' already there would be
    // doubled.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += end;
        else out += c;
    }
    return out;
}

// Strips blanks from the end of each line closed by '\n'; a last piece without '\n' keeps its own,
// so "a  \nb " gives "a\nb ". The help texts go through this before they are compared with r.log,
// while comparisons with r.out take them untrimmed.
std::string trimlines(const std::string &text)
{
    std::string out, line;
    for (char c : text) {
        if (c == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
            line.clear();
        } else {
            line += c;
        }
    }
    return out + line;
}

// Keys come first here but second in vxrun(). Without an ini argument nullopt is passed on, which
// is distinct from an empty INI text.
vxresult runkeys(const std::string &keys, std::vector<std::string> args = {},
                 std::optional<std::string> ini = std::nullopt)
{
    return vxrun(args, keys, ini);
}

}  // namespace

TEST(Prompt, RadixTenAndSixteen)
{
    std::string d = vxtempdir(), img = floppy(d);
    // /@ switches the sign-on notice off, so the first key already reaches the prompt. Esc then
    // asks about leaving and y confirms.
    vxresult r = runkeys("<Esc>y", {img, "/@"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(loghas(r.log, "\n(00000)*^[ exit VORBIX? Yes"));
    r = runkeys("<Esc>y", {img, "/@"}, "radix=16\n");
    EXPECT_TRUE(loghas(r.log, "\n(0000)*^[ exit VORBIX? Yes"));
    // The first comma switches from decimal to hex, so the second is typed at a four-digit prompt.
    // It switches back, and Esc is typed at a five-digit prompt again.
    r = runkeys(",,<Esc>y", {img, "/@"});
    EXPECT_TRUE(logcontains(r.log, "(00000)*, radix is now hex\n(0000)*, radix is now dec\n"
                                   "(00000)*^[ exit VORBIX? Yes"));
}

TEST(Prompt, EchoOfKeysAndUnboundKeys)
{
    std::string d = vxtempdir(), img = floppy(d);
    // Ctrl keys as ^ and a letter (Ctrl-E on the empty file buffer does nothing); Alt keys
    // and unbound keys (Shift-F7) write nothing and only bring a new prompt (Alt-B reaches
    // the toggles but no setting has it)
    vxresult r = runkeys("<C-e><C-z><S-F7><A-r><A-i><A-b>qn<Esc>y", {img, "/@"}, "display off\n");
    EXPECT_EQ(r.code, 0);
    // The four bare prompts belong to Shift-F7, Alt-R, Alt-I and Alt-B, in that order. The n after
    // q answers the question, so it gets no prompt of its own.
    EXPECT_TRUE(logcontains(r.log, "(00000)*^E\n(00000)*^Z\n(00000)*\n(00000)*\n(00000)*\n"
                                   "(00000)*\n(00000)*q exit VORBIX? No\n(00000)*^[ exit VORBIX? Yes"));
    // a cursor key is not echoed either; a blank is echoed as a blank
    vxsession s;
    s.args = {img, "/@"};
    s.keys = "<Up><Space>q<Esc>y";
    s.ini = "display off\ni/o=0\n";
    s.stdoutfile = vxtempdir() + "/out";
    r = vxrun(s);
    EXPECT_NE(r.out.find("\r\n(00000)*\r\n\r\nSector 18"), std::string::npos) << r.out;
    // Sector 18 follows both keys, so the one difference from the check above is the blank between
    // the star and the line end. The captured bytes keep that trailing blank.
    EXPECT_NE(r.out.find("\r\n(00000)* \r\n\r\nSector 18"), std::string::npos) << r.out;
}

TEST(Prompt, KeysTypedDuringACommandAreDiscarded)
{
    std::string d = vxtempdir(), img = floppy(d);
    // T is typed while the help screen is printed: the next prompt flushes it
    vxresult r = runkeys("/<busy>Tq<Enter>", {img, "/@"});
    // Enter answers the exit question with No and no key is left after it, so the session does not
    // end through a quit; 4 is the code expected then, not 0.
    EXPECT_EQ(r.code, 4);
    EXPECT_FALSE(loghas(r.log, "tagged"));
    // q must be the first key echoed after the help screen. Were T kept, it would be taken at this
    // prompt ahead of q.
    EXPECT_TRUE(loghas(r.log, "(00000)*q exit VORBIX? No"));
}

TEST(Help, ScreensOnTheScreen)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = runkeys("/?<Esc>y", {img, "/@"});
    // Without /5 the slash prints the first help text alone, and ? prints the second from a prompt
    // of its own.
    EXPECT_TRUE(logcontains(r.log, "(00000)*/" + trimlines(commandsgolden) + "\n(00000)*?" +
                                       trimlines(extragolden) + "\n(00000)*^[ exit VORBIX? Yes"));
}

TEST(Help, ScreensByteForByteInEachBackEnd)
{
    std::string d = vxtempdir(), img = floppy(d);
    // The two back-ends write the line end in opposite byte order, so one expected text cannot
    // serve both.
    struct {
        const char *io;
        const char *end;
    } modes[] = {{"0", "\r\n"}, {"1", "\n\r"}};
    for (auto &m : modes) {
        for (int fifty = 0; fifty < 2; fifty++) {
            SCOPED_TRACE(std::string("i/o ") + m.io + (fifty ? " /5" : ""));
            vxsession s;
            s.args = {img, "/@"};
            if (fifty) s.args.push_back("/5");
            s.keys = "/?<Esc>y";
            s.ini = std::string("i/o=") + m.io + "\n";
            s.stdoutfile = vxtempdir() + "/out";
            vxresult r = vxrun(s);
            EXPECT_EQ(r.code, 0);
            // With /5 the slash prints both texts, joined by one line end. The ? that follows
            // prints the second text again in either mode.
            std::string slash = std::string(commandsgolden) + (fifty ? "\n" + std::string(extragolden) : "");
            // The help texts and the joints between them are put together with '\n' first and
            // converted once, so the line ends inside the texts and around them are checked alike.
            std::string want = withends("(00000)*/" + slash + "\n(00000)*?" + extragolden +
                                "\n(00000)*^[ exit VORBIX? Yes",
                            m.end);
            EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
        }
    }
}

TEST(Help, FiftyLinesOnScreen)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = runkeys("/<Esc>y", {img, "/@", "/5"});
    // A single slash has to bring both texts before the next prompt; no ? is typed here.
    EXPECT_TRUE(logcontains(r.log, "(00000)*/" + trimlines(commandsgolden) + "\n" +
                                       trimlines(extragolden) + "\n(00000)*^[ exit VORBIX? Yes"));
}

TEST(Usage, ThreeCentredLinesAndThirteenLinesExitZeroNothingLogged)
{
    std::string d = vxtempdir(), img = floppy(d);
    for (const char *opt : {"-?", "/?", "/h"}) {
        SCOPED_TRACE(opt);
        // the drive is not ready: logging it would end with exit code 2
        vxresult r = runkeys("", {"--drive", "A:=" + img + ",notready", opt});
        EXPECT_EQ(r.code, 0);
        // ASSERT rather than EXPECT, because rows 0 to 2 are indexed right below and a shorter
        // list would be read past its end.
        ASSERT_GE(r.lines.size(), 19u);
        for (int i = 0; i < 3; i++) {
            size_t lead = r.lines[i].find_first_not_of(' ');
            size_t len = r.lines[i].size() - lead;
            // The division rounds down, so a text of odd length sits one column nearer the left
            // edge: 13 characters start at (80 - 13) / 2 = 33.
            EXPECT_EQ(lead, (80 - len) / 2) << r.lines[i];
        }
        EXPECT_EQ(r.lines[1].substr(r.lines[1].find_first_not_of(' ')), VX_VERSION);
        EXPECT_TRUE(logcontains(r.log,
            "\n"
            "VORBIX [-|+hfrst] [/x{file}] [/r{file}] [/f{text}] [/s{B|F|n|file}] [/5] [d:]\n"
            "\n"
            "options: - off  + on\n"
            "          h home\n"
            "          f files\n"
            "          r restore\n"
            "          s save\n"
            "          t translate\n"
            "\n"
            "          /x{file} initialization file override\n"
            "          /r{file} save file override\n"
            "          /f{text} find text\n"
            "          /s{B|F|n|file} set to BOOT, FAT, sector n, or file\n"
            "          /5 screen is 50 lines\n"
            "          d: drive"));
        EXPECT_FALSE(loghas(r.log, "Not Ready"));
        EXPECT_FALSE(loghas(r.log, "Sector"));
    }
}

TEST(ConsoleModes, RedirectedStandardOutput)
{
    std::string d = vxtempdir(), img = floppy(d);
    // A null want marks the mode in which the redirected file must stay empty and the text is
    // looked for on the screen instead.
    struct {
        const char *io;
        const char *want;       // in the redirected output
    } modes[] = {
        {"0", "\r\n(00000)*^[ exit VORBIX? Yes"},
        {"1", "\n\r(00000)*^[ exit VORBIX? Yes"},
        {"2", nullptr},         // the BIOS back-end writes only to the screen
    };
    for (auto &m : modes) {
        SCOPED_TRACE(std::string("i/o ") + m.io);
        vxsession s;
        s.args = {img, "/@"};
        s.keys = "<Esc>y";
        s.ini = std::string("i/o=") + m.io + "\n";
        s.stdoutfile = vxtempdir() + "/out";
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0);
        if (m.want) {
            EXPECT_NE(r.out.find(m.want), std::string::npos) << r.out;
            // Finding the text in the file is not enough: a back-end that wrote to both places
            // would pass the check above and fail here.
            EXPECT_FALSE(loghas(r.log, "exit VORBIX")) << "redirected output is not on the screen";
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(loghas(r.log, "(00000)*^[ exit VORBIX? Yes"));
        }
    }
}

TEST(Quit, VerifyAsksAndNoKeepsRunning)
{
    std::string d = vxtempdir(), img = floppy(d);
    // Three rounds: q with n, q with Enter, and the full stop with y. Enter counts as No, and only
    // the last round leaves.
    vxresult r = runkeys("qnq<Enter>.y", {img, "/@"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(logcontains(r.log, "(00000)*q exit VORBIX? No\n(00000)*q exit VORBIX? No\n"
                                   "(00000)*. exit VORBIX? Yes"));
}

TEST(Quit, SaveOnExitAsksTwiceAndAltXLeavesAtOnce)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = runkeys("qyn<A-x>", {img, "/@", "+s"});
    EXPECT_EQ(r.code, 0);
    // the second question is answered in place: "No " stays behind " save? "
    EXPECT_TRUE(loghas(r.log, "(00000)*q exit VORBIX? Yes save? No"));
    // No to the save question also calls off the exit, so Alt-X is typed at a fresh prompt. It is
    // not echoed, hence nothing between the star and the blank.
    EXPECT_TRUE(loghas(r.log, "\n(00000)* exit VORBIX"));
    EXPECT_FALSE(loghas(r.log, "saving"));
    // Alt-X asks nothing, whatever the settings
    r = runkeys("<A-x>", {img, "/@", "+s"});
    EXPECT_EQ(r.code, 0);
    // The whole last line is compared, so a question mark or a "save?" after the text would fail.
    EXPECT_EQ(r.lines.back(), "(00000)* exit VORBIX");
}

TEST(Quit, WithoutVerifyOrDisplay)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = runkeys("<Esc>", {img, "/@"}, "verify off\n");
    EXPECT_EQ(r.code, 0);
    // With verify off the text loses its question mark and no answer is read; the key string holds
    // Esc alone.
    EXPECT_EQ(r.lines.back(), "(00000)*^[ exit VORBIX");
    r = runkeys(".", {img, "/@"}, "verify off\ndisplay off\n");
    EXPECT_EQ(r.code, 0);
    // With display off as well, even the exit text goes and just the echoed key remains.
    EXPECT_EQ(r.lines.back(), "(00000)*.");
    r = runkeys(".", {img, "/@", "+s"}, "verify off\n");
    EXPECT_EQ(r.code, 0);
    // With save on exit set and verify off, the save goes ahead without its question.
    EXPECT_TRUE(loghas(r.log, "(00000)*. exit VORBIX saving..."));
}

TEST(FirstLogging, StartDriveFailureEndsWithTwoWithoutAsking)
{
    std::string d = vxtempdir(), img = floppy(d);
    // The y is there to be taken if the question did appear; the checks below then fail on the
    // text and on the code.
    vxresult r = runkeys("y", {"--drive", "A:=" + img + ",notready"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(loghas(r.log, "Not Ready"));
    EXPECT_FALSE(loghas(r.log, "Use current?"));
}

TEST(FirstLogging, OtherDriveFailureAsks)
{
    std::string d = vxtempdir(), a = floppy(d, "a.img"), b = floppy(d, "b.img");
    // A: is ready and B: is not, and b: makes B: the start drive. That leaves A: as the current
    // drive to fall back on.
    std::vector<std::string> args = {"--drive", "A:=" + a, "--drive", "B:=" + b + ",notready",
                                     "b:", "/@"};
    struct {
        const char *keys;
        int code;
        // How often the question must appear: once for the first failure and once more for each
        // retry, so "Rry" gives 1 + 2 = 3.
        int asked;
        int logged;             // reached the prompt on A:
    } cases[] = {
        {"y<A-x>", 0, 1, 1},
        {"Y<A-x>", 0, 1, 1},
        {"ry<A-x>", 0, 2, 1},   // r retries B:, which fails again
        {"Rry<A-x>", 0, 3, 1},
        {"x", 0, 1, 0},         // any other key ends the program
        {"<Enter>", 0, 1, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.keys);
        vxresult r = runkeys(c.keys, args);
        EXPECT_EQ(r.code, c.code);
        int asked = 0;
        // Counts lines, not occurrences, so each repeat of the question has to stand on a line of
        // its own.
        for (auto &l : r.lines)
            if (l.find(" B: Use current? (or Retry)") != std::string::npos) asked++;
        EXPECT_EQ(asked, c.asked) << r.log;
        // Compares both ways: the prompt must show up after y and must not show up when the
        // program ended at the question.
        EXPECT_EQ(loghas(r.log, "(00000)*"), c.logged != 0) << r.log;
        if (c.logged) {
            EXPECT_TRUE(loghas(r.log, "Current Drive: A:"));
        }
    }
}

TEST(SignOn, NoticeListsTheDrivesAndTheDemoDisk)
{
    // There is no /@ here, so the notice is shown and takes the Space; Alt-X then reaches the
    // prompt. With no image named, the demo disk stands in as A:.
    vxresult r = runkeys("<Space><A-x>", {});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(loghas(r.log, "VORBIX"));
    EXPECT_TRUE(loghas(r.log, "   A:  demo disk"));
    EXPECT_TRUE(loghas(r.log, "demo disk is in use"));
    EXPECT_TRUE(loghas(r.log, "no warranty"));
    EXPECT_TRUE(loghas(r.log, "'/' for help"));
    std::string d = vxshorttempdir(), img = floppy(d);     // short: the line shows it whole
    r = runkeys("<Space><A-x>", {img});
    EXPECT_TRUE(loghas(r.log, "   A:  image " + img));
    EXPECT_FALSE(loghas(r.log, "demo disk is in use"));
}

TEST(Memory, FileBufferSizedToMemory)
{
    std::string d = vxtempdir(), img = floppy(d);
    // 65024 is 127 * 512, the largest multiple of 512 that a 16-bit length can hold, as 128 * 512
    // is 65536. With /m the size is 8192 although memory is ample.
    struct {
        const char *kb;
        bool small;
        int code;
        const char *shows;
    } cases[] = {
        {"640", false, 0, "Buffer Size: 65024"},
        {"640", true, 0, "Buffer Size: 8192"},
        {"20", false, 0, "Buffer Size: "},          // smaller, leaving room for the sector
        {"6", false, 1, "Not Enough Memory"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.kb) + (c.small ? " /m" : ""));
        std::vector<std::string> args = {"--memory", c.kb, img, "/@"};
        if (c.small) args.push_back("/m");
        vxresult r = runkeys("<A-x>", args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(loghas(r.log, c.shows));
        if (c.code == 0) {
            EXPECT_FALSE(loghas(r.log, "Not Enough Memory")) << "a smaller buffer is no error";
            size_t at = r.log.find("Buffer Size: ");
            // Stops here if the text is absent, since npos + 13 would give strtol a meaningless
            // address.
            ASSERT_NE(at, std::string::npos);
            // 13 is the length of "Buffer Size: ", so the number starts there and strtol stops at
            // the first character that is no digit.
            long size = strtol(r.log.c_str() + at + 13, nullptr, 10);
            EXPECT_EQ(size % 512, 0);
            // 5120 is ten sectors, the least size accepted; with too little memory the program
            // must refuse to start, as in the 6 KB case.
            EXPECT_GE(size, 5120);
            if (std::string(c.kb) == "20") {
                EXPECT_LT(size, 20 * 1024);
            }
        }
    }
}

TEST(StartUp, StatisticsLeftOutOnlyWithFilesTranslateAndNoHome)
{
    std::string d = vxtempdir(), img = floppy(d);
    // The last three cases each leave out one of the three settings, which shows that no two of
    // them suffice. Expert alone has the effect of all three.
    struct {
        const char *ini;
        bool stats;
    } cases[] = {
        {"files on\nhome off\ntranslate on\n", false},
        {"Expert\n", false},
        {"files on\nhome off\n", true},
        {"files on\ntranslate on\n", true},
        {"home off\ntranslate on\n", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.ini);
        vxresult r = runkeys("<A-x>", {img, "/@"}, c.ini);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(loghas(r.log, "Current Drive: A:"), c.stats);
        // The help hint must appear in all five cases, whether or not the statistics are left out.
        EXPECT_TRUE(loghas(r.log, "'/' for help"));
    }
}
