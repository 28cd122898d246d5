// Sessions of the command-line options, the places of VORBIX.INI and the toggles.
#include "support/images.h"
#include "support/session.h"
#include <string>

namespace {

std::string floppy(const std::string &dir, const std::string &name = "a.img")
{
    return vxmkfat(dir, name, 1474560);
}

vxresult run(const std::string &keys, std::vector<std::string> args,
             std::optional<std::string> ini = std::nullopt, std::map<std::string, std::string> env = {})
{
    return vxrun(args, keys, ini, env);
}

// The two lines that 'Z' writes.
std::string onoff(const vxresult &r)
{
    for (size_t i = 0; i + 2 < r.lines.size(); i++)
        if (r.lines[i].find("Z parameters") != std::string::npos)
            return r.lines[i + 1] + "\n" + r.lines[i + 2];
    return "";
}

}  // namespace

TEST(Options, SettingSwitches)
{
    std::string d = vxtempdir(), img = floppy(d);
    struct {
        std::vector<std::string> opts;
        const char *ini;
        const char *lines;
    } cases[] = {
        {{}, "", "ON:  display home mask verify strip convert partial logical\n"
                 "OFF: get write files Debug ascii translate"},
        {{"+t", "+D", "-h"}, "", "ON:  display mask verify strip convert Debug partial logical translate\n"
                                 "OFF: get home write files ascii"},
        {{"+h", "-t", "-D"}, "home off\ntranslate on\nDebug on\n",
         "ON:  display home mask verify strip convert partial logical\n"
         "OFF: get write files Debug ascii translate"},
        // one letter an argument: -hf turns only home off
        {{"-hf"}, "files on\n", "ON:  display mask verify strip convert files partial logical\n"
                                "OFF: get home write Debug ascii translate"},
        {{"-f"}, "files on\n", "ON:  display home mask verify strip convert partial logical\n"
                               "OFF: get write files Debug ascii translate"},
        // letters are compared exactly
        {{"+T", "/H", "-d"}, "", "ON:  display home mask verify strip convert partial logical\n"
                                 "OFF: get write files Debug ascii translate"},
    };
    for (auto &c : cases) {
        std::vector<std::string> args = {img, "/@"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        SCOPED_TRACE(testing::PrintToString(c.opts));
        vxresult r = run("Z<A-x>", args, c.ini);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(onoff(r), c.lines) << r.log;
    }
}

TEST(Options, SaveAndRestoreSwitches)
{
    std::string d = vxtempdir(), a = floppy(d, "a.img"), b = floppy(d, "b.img");
    // +s: quitting asks to save; -s after it undoes that
    vxresult r = run("qyn<A-x>", {a, "/@", "+s"});
    EXPECT_TRUE(loghas(r.log, "exit VORBIX? Yes save? No"));
    r = run("qy", {a, "/@", "+s", "-s"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(loghas(r.log, "save?"));
    // +r asks to restore at start; a drive letter after it clears it, +r after the letter
    // turns it on again
    struct {
        std::vector<std::string> opts;
        bool asked;
    } cases[] = {
        {{"+r"}, true},
        {{"+r", "a:"}, false},
        {{"a:", "+r"}, true},
        {{"+r", "-r"}, false},
        {{"+r", "q:"}, true},   // a letter DOS does not know is ignored
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.opts));
        std::vector<std::string> args = {"--drive", "A:=" + a, "--drive", "B:=" + b, "/@"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        r = run("n<A-x>", args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(loghas(r.log, " restore? No"), c.asked) << r.log;
    }
}

TEST(Options, RestoreWithoutVerify)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = run("<A-x>", {img, "/@", "+r"}, "verify off\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(loghas(r.log, "restoring..."));
    EXPECT_FALSE(loghas(r.log, "restore?"));
    r = run("<A-x>", {img, "/@", "+r"}, "verify off\ndisplay off\n");
    EXPECT_FALSE(loghas(r.log, "restoring"));
}

TEST(Options, DriveLetter)
{
    std::string d = vxtempdir(), a = floppy(d, "a.img"), b = vxmkfat(d, "b.img", 737280);
    std::vector<std::string> base = {"--drive", "A:=" + a, "--drive", "B:=" + b, "/@"};
    struct {
        const char *arg;
        const char *drive;
    } cases[] = {{"b:", "B:"}, {"B", "B:"}, {"bcd", "B:"}, {"z:", "A:"}, {"9", "A:"}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.arg);
        auto args = base;
        args.push_back(c.arg);
        vxresult r = run("<A-x>", args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(loghas(r.log, std::string("Current Drive: ") + c.drive));
    }
}

TEST(Options, ValuesJoinedOrSeparate)
{
    std::string d = vxtempdir(), a = floppy(d, "a.img"), b = floppy(d, "b.img");
    std::vector<std::string> base = {"--drive", "A:=" + a, "--drive", "B:=" + b, "/@"};
    // /f takes the next argument when its own rest is empty: "bcd" is then no drive letter
    // and the start-up find replaces the statistics and the help line
    struct {
        std::vector<std::string> opts;
        bool found;             // the start-up find ran
        const char *drive;
    } cases[] = {
        {{"/f", "bcd"}, true, "A:"},
        {{"/fbcd"}, true, "A:"},
        {{"/f"}, false, "A:"},
        {{"/f", "", "b:"}, false, "B:"},    // an empty value is not consumed by /f
        {{"/s", "", "b:"}, false, "B:"},    // but is by /s, which then does nothing
        {{"/r", "bcd"}, false, "A:"},
        {{"/x", "bcd"}, false, "A:"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.opts));
        auto args = base;
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        vxresult r = run("<A-x>", args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(loghas(r.log, "'/' for help"), !c.found);
        if (!c.found) {
            EXPECT_TRUE(loghas(r.log, std::string("Current Drive: ") + c.drive));
        }
    }
}

TEST(Options, StartPosition)
{
    std::string d = vxtempdir(), img = floppy(d);
    struct {
        std::vector<std::string> opts;
        const char *status;
    } cases[] = {
        {{"/s", "1234"}, "Sector 1234"},
        {{"/s1234"}, "Sector 1234"},
        {{"/sB"}, "Sector 0 "},
        {{"/sF"}, "Sector 1 "},
        {{"/s12abc"}, "Sector 12 "},
        {{}, "Sector 19 "},                 // the current directory: the root
        {{"/s-5"}, "Sector 19 "},           // neither letter nor digit: nothing
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.opts));
        std::vector<std::string> args = {img, "/@"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        vxresult r = run("<A-x>", args);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(loghas(r.log, "\n" + std::string(c.status))) << r.log;
    }
}

// A /s sector the drive does not have is refused with the bounds message; the start is
// then the one without /s (the root, the current directory), read and not marked bad,
// and Home goes there too. /s40000 reads as a negative 16-bit number.
TEST(Options, StartSectorOffTheDrive)
{
    std::string d = vxtempdir(), img = vxmkfat(d, "l.img", 1474560, "-n OFFDRIVE");
    for (const char *opt : {"/s2880", "/s40000"}) {
        SCOPED_TRACE(opt);
        vxresult r = run("E<Home><A-x>", {img, "/@", opt});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(loghas(r.log, "Sector out of bounds (oh oh...)"));
        EXPECT_TRUE(loghas(r.log, "\nSector 19  ROOT 1:14\n"));
        EXPECT_TRUE(loghas(r.log, "000: 4f 46 46 44 52 49 56 45 20 20 20 08")) << "the root as read";
        EXPECT_FALSE(loghas(r.log, "<BAD>"));
        EXPECT_EQ(vxlastsector(r.log), 19) << "Home: the start position";
    }
}

TEST(Options, SmallBufferFiftyLinesNoSignOn)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = run("<A-x>", {img, "/@", "/m"});
    EXPECT_TRUE(loghas(r.log, "Buffer Size: 8192"));
    EXPECT_FALSE(loghas(r.log, "no warranty"));
    r = run("<Space><A-x>", {img});
    EXPECT_TRUE(loghas(r.log, "Buffer Size: 65024"));
    EXPECT_TRUE(loghas(r.log, "no warranty"));
    // the file turns the sign-on off, but nothing turns it back on
    r = run("<A-x>", {img}, "signon off\n");
    EXPECT_FALSE(loghas(r.log, "no warranty"));
}

TEST(IniPlaces, WhereTheFileIsFound)
{
    std::string d = vxtempdir(), img = floppy(d);
    std::string cfg = vxshorttempdir();     // INIT: a DOS path, short
    vxwritefile(cfg + "/VORBIX.INI", "radix=16\n");
    std::string empty = vxshorttempdir();
    vximage plan;
    plan.files = {{"VORBIX.INI", "radix=8\n"}};
    std::string withini = vxmkimage(d, "ini.img", plan);
    struct {
        const char *what;
        std::string image;
        std::optional<std::string> configini;   // next to the program
        std::map<std::string, std::string> env;
        std::vector<std::string> opts;
        const char *prompt;
        std::optional<std::string> cwdini;      // in the working directory
    } cases[] = {
        {"no file at all", img, std::nullopt, {}, {}, "(00000)*", std::nullopt},
        {"next to the program", img, "radix=16\n", {}, {}, "(0000)*", std::nullopt},
        {"INIT", img, "radix=10\n", {{"INIT", cfg}}, {}, "(0000)*", std::nullopt},
        {"INIT with a trailing backslash", img, "radix=10\n", {{"INIT", cfg + "\\"}}, {}, "(0000)*", std::nullopt},
        {"INIT without the file", img, "radix=16\n", {{"INIT", empty}}, {}, "(0000)*", std::nullopt},
        {"the working directory before the program's", img, "radix=16\n", {}, {}, "(00000)*", "radix=10\n"},
        {"INIT before the working directory", img, std::nullopt, {{"INIT", cfg}}, {}, "(0000)*", "radix=10\n"},
        // the drive under examination is no place of the settings, unless INIT names it
        {"never the examined drive's current directory", withini, "radix=16\n", {}, {}, "(0000)*", std::nullopt},
        {"INIT naming the examined drive", withini, "radix=16\n", {{"INIT", "A:\\"}}, {}, "(00000)*", std::nullopt},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {c.image, "/@"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        vxsession s;
        s.args = args;
        s.keys = "<A-x>";
        s.ini = c.configini;
        s.env = c.env;
        if (c.cwdini) {
            s.dir = vxtempdir();
            vxwritefile(s.dir + "/VORBIX.INI", *c.cwdini);
        }
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(loghas(r.log, std::string("\n") + c.prompt + " exit VORBIX"));
    }
}

// A disk cannot grant itself writing: a VORBIX.INI on it saying so is not read.
TEST(IniPlaces, TheExaminedDiskGrantsNothing)
{
    std::string d = vxtempdir(), img = floppy(d);
    std::string inifile = vxtempdir() + "/VORBIX.INI";
    vxwritefile(inifile, "write on\nsignon off\n");
    ASSERT_EQ(vxsh("MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " " + inifile + " ::VORBIX.INI"), 0);
    // Alt-W turns writing on only where it is granted.
    vxresult r = run("<A-w>Z<A-x>", {img, "/@"}, "");
    EXPECT_NE(onoff(r).find("OFF: get write"), std::string::npos) << onoff(r);
    r = run("<A-w>Z<A-x>", {img, "/@"}, "", {{"INIT", "A:\\"}});
    EXPECT_NE(onoff(r).find("verify write"), std::string::npos) << "pointed at by the user";
    // A working directory too deep for the path buffers is reached through its alias.
    vxsession s;
    s.dir = vxtempdir() + "/" + std::string(60, 'w') + "/" + std::string(20, 'x');
    ASSERT_EQ(vxsh("mkdir -p " + s.dir), 0);
    vxwritefile(s.dir + "/VORBIX.INI", "write on\nsignon off\n");
    s.args = {img, "/@"};
    s.keys = "<A-w>Zx<A-x>";
    r = vxrun(s);
    EXPECT_NE(onoff(r).find("verify write"), std::string::npos) << onoff(r);
    EXPECT_TRUE(loghas(r.log, " [cwd]\\VORBIX.INI File Contents:\n\nwrite on\n"));
}

TEST(IniPlaces, OverrideOnlyChangesWhatXShows)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxsession s;
    s.dir = vxtempdir();
    vxwritefile(s.dir + "/OTHER.INI", "; the other file\nradix=8\n");
    s.args = {img, "/@", "/xC:\\OTHER.INI"};
    s.ini = "radix=16\n";
    s.keys = "x<A-x>";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(loghas(r.log, "\n(0000)*x"));
    EXPECT_TRUE(loghas(r.log, "; the other file"));
}

TEST(Toggles, AltKeysAndParameters)
{
    std::string d = vxtempdir(), img = floppy(d);
    vxresult r = run("<A-d><A-d><A-b><A-w><A-v><A-x>", {img, "/@"});
    EXPECT_TRUE(logcontains(r.log, "(00000)*display:OFF\n(00000)*display:ON\n(00000)*\n(00000)*\n"
                                   "(00000)*verify:OFF\n(00000)* exit VORBIX"));
    // with the file's permission Alt-W switches writing on
    r = run("<A-w>Z<A-x>", {img, "/@"}, "write on\n");
    EXPECT_TRUE(loghas(r.log, "(00000)*write:ON"));
    EXPECT_TRUE(loghas(r.log, "\nON:  display home mask verify write strip"));
    // z takes the letters in table order
    r = run("zmvw<Enter>Zzwm<Enter>Z<A-x>", {img, "/@"});
    EXPECT_TRUE(logcontains(r.log,
        "(00000)*z parameters\n"
        "ON:  display home mask verify strip convert partial logical\n"
        "OFF: get write files Debug ascii translate\n"
        "mvw\n"
        "(00000)*Z parameters\n"
        "ON:  display home write strip convert partial logical\n"
        "OFF: get mask verify files Debug ascii translate\n"
        "(00000)*z parameters\n"
        "ON:  display home write strip convert partial logical\n"
        "OFF: get mask verify files Debug ascii translate\n"
        "wm\n"
        "(00000)*Z parameters\n"
        "ON:  display home strip convert partial logical\n"
        "OFF: get mask verify write files Debug ascii translate"));
}

TEST(Environment, ShellSeesTheTaggedPrompt)
{
    std::string d = vxshorttempdir(), img = floppy(d);     // COMSPEC: a DOS path, short
    std::string script = d + "/shell.sh", out = d + "/prompt.txt";
    vxwritefile(script, "#!/bin/sh\nprintf '%s' \"$PROMPT\" > '" + out + "'\n");
    ASSERT_EQ(vxsh("chmod +x '" + script + "'"), 0);
    struct {
        std::optional<std::string> prompt;
        const char *want;
    } cases[] = {{"$p$g", "$p$g(VX)"}, {std::nullopt, "(VX)"}};
    for (auto &c : cases) {
        std::map<std::string, std::string> env = {{"COMSPEC", script}};
        if (c.prompt) env["PROMPT"] = *c.prompt;
        vxresult r = run("!<A-x>", {img, "/@"}, std::nullopt, env);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(vxreadfile(out), c.want);
    }
}
