// The configuration directory: the program's own path in it, the alias that stands for
// a directory too deep for DOS paths, and the directory made private on the first file.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/files.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks how DOS calls reach the configuration and working directories: by host path while that is
// short, through the aliases [config] and [cwd] once it is too deep. For the configuration tests
// home() builds a name of a chosen depth, points HOME at it and calls files_reset; only then is
// dos_progpath asked for a path to use in file calls, whose effects are read back on the host
// side. The environment belongs to the whole process, so SetUp saves it and TearDown puts it back
// before the last reset.
struct ConfigDir : cleandos {
    std::string oldx, oldh;
    std::string base = vxshorttempdir();    // short, so that depth alone decides the alias
    void SetUp() override
    {
        cleandos::SetUp();
        oldx = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
        oldh = getenv("HOME") ? getenv("HOME") : "";
    }
    void TearDown() override
    {
        // Unset and empty were both saved as "", so either way the variable is removed.
        if (oldx.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldx.c_str(), 1);
        setenv("HOME", oldh.c_str(), 1);
        files_reset();
        cleandos::TearDown();
    }
    // XDG_CONFIG_HOME unset, a home of the given depth below base.
    std::string home(size_t depth)
    {
        // Only the name is made here, not the directory. With a base of 20 characters, home(40)
        // appends 19 letters after the slash; a base already that long is not cut, so depth is a
        // minimum.
        std::string h = base + "/";
        while (h.size() < depth) h += "h";
        setenv("HOME", h.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // Must follow the changes above: a directory once taken is kept, whatever the variables
        // say later.
        files_reset();
        return h;
    }
};

int mode(const std::string &path)
{
    struct stat st;
    // A path that cannot be examined gives -1, which no expected mode equals.
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 0777) : -1;
}

}  // namespace

TEST_F(ConfigDir, DeepHomeIsReachedThroughTheAlias)
{
    struct {
        size_t depth;
        bool alias;
    } cases[] = {
        {40, false},            // the host path fits 79 characters
        {150, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.depth);
        // The program's path adds 26 characters to the home, 15 for the directory and 11 for the
        // file: depth 40 gives 66, within the limit of 79, while depth 150 gives 176 and needs the
        // alias.
        std::string h = home(c.depth), cfg = h + "/.config/vorbix";
        std::string prog = dos_progpath();
        EXPECT_LE(prog.size(), 79u);
        EXPECT_EQ(prog, c.alias ? std::string("[config]\\VORBIX.EXE") : cfg + "/VORBIX.EXE");
        // Both forms end in EXE, so changing the last three characters names a neighbour in the
        // same directory.
        std::string sav = prog.substr(0, prog.size() - 3) + "SAV";
        uint16_t attr;
        // The directory does not exist yet, but the answer is a missing file, not a missing path.
        EXPECT_EQ(dos_getattr(sav.c_str(), &attr), DOSERR_NOFILE);
        int hd;
        ASSERT_EQ(dos_create(sav.c_str(), 0, &hd), 0) << "the directory is made for the first file";
        uint16_t done;
        ASSERT_EQ(dos_write(hd, "state", 5, &done), 0);
        dos_close(hd);
        EXPECT_EQ(vxreadfile(cfg + "/VORBIX.SAV"), "state");
        EXPECT_EQ(mode(cfg), 0700);
        EXPECT_EQ(mode(h + "/.config"), 0700) << "made too, the same way";
        ASSERT_EQ(dos_open(sav.c_str(), OPEN_READ, &hd), 0);
        dos_close(hd);
        EXPECT_EQ(dos_delete(sav.c_str()), 0);
    }
}

TEST_F(ConfigDir, AliasReachesOnlyNamesDirectlyInTheDirectory)
{
    std::string h = home(150), cfg = h + "/.config/vorbix";
    ASSERT_EQ(vxsh("mkdir -p '" + cfg + "/sub'"), 0);
    // This file and the one in sub really exist, so a refusal below comes from the alias's rules
    // and not from an absent file.
    vxwritefile(h + "/.config/secret", "above");
    vxwritefile(cfg + "/sub/IN.TXT", "below");
    vxwritefile(cfg + "/VORBIX.INI", "ini");
    // DOSERR_NOFILE means the alias was accepted and the name looked up; DOSERR_NOPATH means the
    // path itself was refused.
    struct {
        const char *path;
        int open;               // what dos_open answers
    } cases[] = {
        {"[config]\\VORBIX.INI", 0},
        {"[CONFIG]/vorbix.ini", DOSERR_NOFILE},         // the name as typed: the host's case
        {"[config]\\VORBIX.INI\\", DOSERR_NOPATH},
        {"[config]\\..\\secret", DOSERR_NOPATH},
        {"[config]/../secret", DOSERR_NOPATH},
        {"[config]\\sub\\IN.TXT", DOSERR_NOPATH},
        {"[config]\\LONGNAME1.TXT", DOSERR_NOPATH},
        {"[config]\\*.INI", DOSERR_NOPATH},
        {"[config]\\", DOSERR_NOPATH},
        {"[config]", DOSERR_NOPATH},
        {"[config]VORBIX.INI", DOSERR_NOPATH},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.path);
        int hd;
        int e = dos_open(c.path, OPEN_READ, &hd);
        EXPECT_EQ(e, c.open);
        if (e == 0) dos_close(hd);
        if (c.open == DOSERR_NOPATH) {
            // Creating must be refused as well, or a path with .. could overwrite the file above,
            // whose text is checked after the loop.
            EXPECT_EQ(dos_create(c.path, 0, &hd), DOSERR_NOPATH);
        }
    }
    EXPECT_EQ(vxreadfile(h + "/.config/secret"), "above");
    // The alias keeps the directory it had at start, whatever the environment says later.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    int hd;
    ASSERT_EQ(dos_open("[config]\\VORBIX.INI", OPEN_READ, &hd), 0);
    dos_close(hd);
}

TEST_F(ConfigDir, ADirectoryThatCannotBeMadeFailsTheCreate)
{
    std::string h = home(20);
    // home() only names the directory, and the blocking file needs it to exist.
    ASSERT_EQ(vxsh("mkdir -p '" + h + "'"), 0);
    vxwritefile(h + "/.config", "a file where the directory should be");
    int hd;
    std::string sav = std::string(dos_progpath());
    sav.replace(sav.size() - 3, 3, "SAV");
    EXPECT_EQ(dos_create(sav.c_str(), 0, &hd), DOSERR_NOPATH) << sav;
}

// The working directory the program was started in: its host path, or the alias "[cwd]"
// for one too deep, which reaches only 8.3 names directly in it.
TEST_F(ConfigDir, WorkingDirectoryAndItsAlias)
{
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    struct {
        size_t depth;
        bool alias;
    } cases[] = {
        {40, false},
        {150, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.depth);
        std::string wd = base + "/";
        while (wd.size() < c.depth) wd += "w";
        ASSERT_EQ(vxsh("mkdir -p '" + wd + "/sub'"), 0);
        vxwritefile(wd + "/VORBIX.INI", "ini");
        vxwritefile(wd + "/sub/IN.TXT", "below");
        // The change of directory comes before the reset and the first dos_workdir call, so that
        // the new directory is the one taken.
        ASSERT_EQ(chdir(wd.c_str()), 0);
        files_reset();
        std::string w = dos_workdir();
        ASSERT_EQ(chdir(old), 0) << "read once: a later change of directory moves nothing";
        EXPECT_EQ(w, c.alias ? std::string("[cwd]") : wd);
        EXPECT_EQ(dos_workdir(), w);
        // The third path leaves the directory and comes back to the same existing file: a host
        // path may do that, an alias may not.
        struct {
            std::string path;
            int open;
        } paths[] = {
            {w + "\\VORBIX.INI", 0},
            {w + "\\sub\\IN.TXT", c.alias ? DOSERR_NOPATH : 0},
            {w + "\\..\\" + wd.substr(wd.rfind('/') + 1) + "\\VORBIX.INI", c.alias ? DOSERR_NOPATH : 0},
        };
        for (auto &p : paths) {
            SCOPED_TRACE(p.path);
            int hd;
            EXPECT_EQ(dos_open(p.path.c_str(), OPEN_READ, &hd), p.open);
            if (p.open == 0) dos_close(hd);
        }
    }
}
