// The saved state in whole sessions: the commands, the restore at start and the save at
// quit, states that do not fit or cannot be read, and where the file lives.
#include "support/session.h"
#include <string>
#include <sys/stat.h>

namespace {

std::string le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i));
    return s;
}

// A saved state as a save writes it (LF stored as CR LF).
std::string savfile(int drive, uint32_t sec, uint32_t tag1, const std::string &find,
                    const std::string &head = "; VORBIX.SAV VORBIX 0.1 Jan  1 2001")
{
    std::string d;
    d += (char)drive;
    d += (char)0;
    d += le32(sec) + le32(0) + le32(tag1);
    for (int i = 2; i < 10; i++) d += le32(0);
    d += find + std::string(63 - find.size(), '\0');
    std::string out = head + "\r\n";
    for (char c : d) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A message on the screen, where a long one wraps at the last column: compared without
// blanks and line ends.
::testing::AssertionResult onscreen(const std::string &log, const std::string &text)
{
    auto squeezed = [](const std::string &t) {
        std::string out;
        for (char c : t)
            if (c != ' ' && c != '\n') out += c;
        return out;
    };
    if (squeezed(log).find(squeezed(text)) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not on the screen: \"" << text << "\"\n" << log;
}

int mode(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 0777) : -1;
}

struct fixture {
    std::string dir, a, c, config;
    fixture()
    {
        dir = vxshorttempdir();     // the saved state's path fits DOS: it is named by it
        a = vxmkfat(dir, "a.img", 1474560);
        c = vxmkfat(dir, "c.img", 4 << 20);     // 8192 sectors, a fixed disk on C:
        config = dir + "/config";
        vxsh("mkdir -p '" + config + "/vorbix'");
    }
    std::string sav() const { return config + "/vorbix/VORBIX.SAV"; }
    vxresult run(const std::string &keys, std::vector<std::string> args, const std::string &ini,
                 const std::string &xdg = "") const
    {
        vxsession s;
        s.args = std::move(args);
        s.keys = keys;
        s.env["XDG_CONFIG_HOME"] = xdg.empty() ? config : xdg;
        vxsh("mkdir -p '" + (xdg.empty() ? config : xdg) + "/vorbix' 2>/dev/null");
        vxwritefile((xdg.empty() ? config : xdg) + "/vorbix/VORBIX.INI", ini);
        return vxrun(s);
    }
};

const char *quiet = "verify off\n";

}  // namespace

TEST(SaveStateSession, SaveThenRestore)
{
    fixture f;
    // Sectors 13 (a lone CR) and 26 (the DOS end-of-file byte) survive the file.
    vxresult r = f.run("<C-s>13<Enter>t1<C-s>26<Enter><C-y><C-s>5<Enter>Y1<A-x>", {f.a, "/@"}, quiet);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(logcontains(r.log, "(00000)*^Y saving\n(00000)*^S sector 5"));
    EXPECT_TRUE(loghas(r.log, "(00000)*Y restoring\n\nSector 26 "));
    EXPECT_EQ(vxlastsector(r.log), 13) << "tag 1 came back with the state";
    std::string file = vxreadfile(f.sav());
    EXPECT_EQ(file.size(), 13 + 12 + 1 + 1 + 109u + std::string("VORBIX 1.0").size())
        << "header, the date, two CR LF and the data";
    EXPECT_EQ(file.substr(file.find("\r\n") + 2, 6), std::string("\x01\x00\x1a\x00\x00\x00", 6));
    // The next session restores at start: "restoring..." with verify off.
    r = f.run("<A-x>", {f.a, "/@", "+r"}, quiet);
    EXPECT_TRUE(loghas(r.log, "restoring..."));
    EXPECT_EQ(vxlastsector(r.log), 26);
    // With verify on it asks; no leaves the start position.
    r = f.run("n<A-x>", {f.a, "/@", "+r"}, "");
    EXPECT_TRUE(loghas(r.log, " restore? No"));
    EXPECT_FALSE(loghas(r.log, "restoring..."));
    EXPECT_EQ(vxlastsector(r.log), 0) << "the start position of a restore";
    // A drive letter on the command line means no restore.
    r = f.run("<A-x>", {f.a, "/@", "+r", "a:"}, quiet);
    EXPECT_FALSE(loghas(r.log, "restoring"));
}

TEST(SaveStateSession, ShowTheFile)
{
    fixture f;
    struct {
        const char *what;
        const char *ini;
        bool file;
        const char *shows;
    } cases[] = {
        {"radix 10", quiet, true,
         "(00000)*y\n; VORBIX.SAV VORBIX 0.1 Jan  1 2001\n\ndisk: A:\nsector: 10\n"
         "tagged: 1:300 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0\nfind: abc\n\n(00000)* exit VORBIX"},
        {"radix 16", "verify off\nradix=16\n", true,
         "(0000)*y\n; VORBIX.SAV VORBIX 0.1 Jan  1 2001\n\ndisk: A:\nsector: 10\n"
         "tagged: 1:12c 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0\nfind: abc\n\n(0000)* exit VORBIX"},
        {"no file at all", quiet, false, "(00000)*y\n(00000)* exit VORBIX"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) vxwritefile(f.sav(), savfile(1, 10, 300, "abc"));
        else vxsh("rm -f '" + f.sav() + "'");
        vxresult r = f.run("y<A-x>", {f.a, "/@"}, c.ini);
        EXPECT_TRUE(logcontains(r.log, c.shows));
        EXPECT_EQ(r.err, "");
    }
}

TEST(SaveStateSession, RestoreTakesOnlyWhatFitsAndCanBeRead)
{
    fixture f;
    std::string random;
    uint32_t x = 99;
    for (int i = 0; i < 200; i++) {
        x = x * 1103515245 + 12345;
        random += (char)(x >> 16);
    }
    struct {
        const char *what;
        std::string file;
        char drive;             // logged after the restore
        long sector;            // shown after it
        const char *tags;       // what T lists after it
        const char *err;        // reported on the standard error stream (the screen)
        const char *log;        // in the screen log
    } cases[] = {
        {"another drive, logged", savfile(3, 50, 60, "x"), 'C', 50, " 1:60", "", nullptr},
        {"another drive that cannot be logged (a folder)", savfile(4, 50, 60, "x"), 'A', 19, " 2:7",
         "", "Can not Log network drives"},
        {"a drive with no letter", savfile(9, 50, 60, "x"), 'A', 19, " 2:7", "", nullptr},
        {"a sector beyond the end of the drive", savfile(1, 2880, 60, "x"), 'A', 19, " 2:7",
         "sector or tags beyond the end of drive A:", nullptr},
        {"a tag beyond the end", savfile(1, 50, 5000, "x"), 'A', 19, " 2:7",
         "sector or tags beyond the end of drive A:", nullptr},
        {"another drive, its sector beyond its end", savfile(3, 9000, 0, "x"), 'A', 19, " 2:7",
         "sector or tags beyond the end of drive C:", nullptr},
        {"a header from another version", savfile(1, 50, 60, "x", "; VORBIX.SAV 9.9 Dec 31 2099"),
         'A', 50, " 1:60", "", nullptr},
        {"a short file", savfile(1, 50, 60, "x").substr(0, 60), 'A', 19, " 2:7",
         "saved state cut short", nullptr},
        {"random bytes", random, 'A', 19, " 2:7", "not a saved state", nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxwritefile(f.sav(), c.file);
        // tag 2 on sector 7, back to 19, restore, list the tags, the statistics
        vxresult r = f.run("<C-s>7<Enter>t2<C-s>19<Enter>YT<BS><A-x>",
                           {f.a, f.c, "--folder", "D:=" + f.dir, "/@"}, quiet);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(vxlastsector(r.log), c.sector);
        EXPECT_TRUE(loghas(r.log, std::string("(00000)*T tagged sector list") + c.tags + "\n"));
        size_t at = r.log.rfind("Current Drive: ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(r.log[at + 15], c.drive);
        // Reports of the run-time library go to the screen, as under DOS.
        std::string err = c.err;
        EXPECT_EQ(r.err, "");
        if (!err.empty()) {
            EXPECT_TRUE(onscreen(r.log, f.sav() + ": " + err));
        }
        if (c.log) {
            EXPECT_TRUE(loghas(r.log, c.log));
        }
    }
}

TEST(SaveStateSession, SaveAtQuit)
{
    fixture f;
    // q with +s and verify on asks twice: the second No keeps the program running.
    vxresult r = f.run("<C-s>40<Enter>qyn", {f.a, "/@", "+s"}, "");
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(loghas(r.log, "q exit VORBIX? Yes save? No"));
    EXPECT_EQ(mode(f.sav()), -1);
    r = f.run("<C-s>40<Enter>qyy", {f.a, "/@", "+s"}, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(loghas(r.log, " saving..."));
    EXPECT_NE(vxreadfile(f.sav()).find(std::string("\x01\x00\x28\x00\x00\x00", 6)), std::string::npos);
    // A save at quit that fails is reported; the program still ends as asked.
    std::string nodir = f.dir + "/a-file";
    vxwritefile(nodir, "not a directory");
    r = f.run("qyy", {f.a, "/@", "+s"}, "", nodir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(onscreen(r.log, nodir + "/vorbix/VORBIX.SAV: Path not found"));
    // Alt-X leaves without saving.
    vxsh("rm -f '" + f.sav() + "'");
    r = f.run("<C-s>40<Enter><A-x>", {f.a, "/@", "+s"}, "");
    EXPECT_EQ(mode(f.sav()), -1);
}

TEST(SaveStateSession, WhereTheFileLives)
{
    fixture f;
    std::string deep = f.dir + "/";
    while (deep.size() < 150) deep += "d";
    std::string nodir = f.dir + "/a-file";
    vxwritefile(nodir, "not a directory");
    struct {
        const char *what;
        std::string xdg;
        bool saved;
    } cases[] = {
        {"made on the first save, private", f.dir + "/fresh/cfg", true},
        {"deeper than a DOS path", deep, true},
        {"cannot be made", nodir + "/cfg", false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string cfg = c.xdg + "/vorbix";
        vxsession s;
        s.args = {f.a, "/@"};
        s.keys = "<C-s>33<Enter><C-y>y";
        s.env["XDG_CONFIG_HOME"] = c.xdg;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4);
        EXPECT_TRUE(loghas(r.log, "^Y save? Yes"));
        if (!c.saved) {
            EXPECT_EQ(r.err, "vorbix: input ended\n");
            EXPECT_TRUE(onscreen(r.log, cfg + "/VORBIX.SAV: Path not found"));
            continue;
        }
        EXPECT_EQ(r.err, "vorbix: input ended\n");
        EXPECT_EQ(mode(cfg), 0700);
        EXPECT_EQ(vxreadfile(cfg + "/VORBIX.SAV").size(), 13 + 12 + 1 + 1 + 109u + 10);
        // and the next session finds it there, the initialisation file too
        vxwritefile(cfg + "/VORBIX.INI", "verify off\n");
        s.keys = "<A-x>";
        s.args.push_back("+r");
        r = vxrun(s);
        EXPECT_TRUE(loghas(r.log, "restoring..."));
        EXPECT_EQ(vxlastsector(r.log), 33);
    }
}
