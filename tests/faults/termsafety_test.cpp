// Text from the disk, a file name, VORBIX.INI and VORBIX.SAV reaches a real terminal only
// as code page 437 glyphs: a title sequence (ESC ] 0 ; ... BEL) and a screen clear
// (ESC [ 2 J) planted in file names, the volume label, the boot record, a file's data, the
// initialisation file and the saved state are shown in every view under tmux, and the
// pane's title, its bell and its contents show that none of them acted.
#include "crafted.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include "support/wait.h"

using namespace faults;

namespace {

const std::string TITLE = "\x1B]0;PWN\x07";     // 8 bytes: a whole 8.3 name
const std::string CLEAR = "\x1B[2J";
// How the title sequence looks as glyphs: ESC is an arrow; BEL, where a view shows it, a bullet.
const std::string SHOWN = "\u2190]0;PWN";

struct view {
    const char *name;
    const char *keys;           // tmux send-keys arguments
    std::string shows;          // text the pane must show afterwards
};

TEST(TerminalSafety, PlantedSequencesAreShownAsGlyphsInEveryView)
{
    if (vxsh("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    std::string dir = vxtempdir();
    std::string img = withfiles(dir, vxmkfat(dir, "t.img", 1474560, "-n FLOPPY"));
    patchentry(img, "HELLO   TXT", 0, TITLE);
    patchentry(img, "BIG     BIN", 0, CLEAR + "    ");
    patchentry(img, "FLOPPY     ", 0, TITLE + "   ");
    vxpatch(img, 3, TITLE);                              // the OEM name
    vxpatch(img, 0x2B, CLEAR + "\x1B]0;PWN");            // the boot record's label
    vxpatch(img, clustoff(layoutof(img), 2), TITLE + CLEAR + " data");
    std::string before = readall(img);

    // The configuration: an initialisation file with the sequences in a comment, and a
    // saved state whose find text holds them.
    std::string cfg = dir + "/cfg", conf = cfg + "/vorbix";
    vxsh("mkdir -p " + shquote(conf));
    vxwritefile(conf + "/VORBIX.INI", "signon off\nverify off\nfiles on\n; " + TITLE + CLEAR + "\n");
    {
        vxsession s;
        s.args = {img};
        s.keys = "fSAVEDFINDTEXT<Enter><C-y>";
        s.env = {{"XDG_CONFIG_HOME", cfg}};
        s.ini = readall(conf + "/VORBIX.INI");
        vxresult r = vxrun(s);
        std::string sav = readall(conf + "/VORBIX.SAV");
        size_t at = sav.find("SAVEDFINDTEXT");
        ASSERT_NE(at, std::string::npos) << "no saved state written\n" << r.log;
        sav.replace(at, 13, TITLE + CLEAR + "Q");
        vxwritefile(conf + "/VORBIX.SAV", sav);
    }

    std::string sock = "vxsafe-" + std::to_string(getpid());
    std::string bells = dir + "/bells";
    vxwritefile(dir + "/tmux.conf",
                "set -g default-terminal \"xterm-256color\"\nset -g status off\n"
                "set -g monitor-bell on\nset -g bell-action any\n"
                "set-hook -g alert-bell \"run-shell 'echo bell >> " + bells + "'\"\n");
    auto tmux = [&](const std::string &args) {
        return vxshout("tmux -L " + sock + " " + args + " 2>/dev/null");
    };
    ASSERT_EQ(vxsh("tmux -L " + sock + " -u -f " + shquote(dir + "/tmux.conf") +
                   " new-session -d -x 80 -y 25 -s t sh"), 0);
    struct killer {
        std::function<std::string(const std::string &)> t;
        ~killer() { t("kill-server"); }
    } k{tmux};
    auto pane = [&] { return tmux("capture-pane -p -t t"); };
    auto title = [&] { return tmux("display -p -t t '#{pane_title}'"); };
    auto rang = [&] { return vxlines(readall(bells)).size(); };
    std::string title0 = title();
    ASSERT_EQ(title0.find("PWN"), std::string::npos);

    std::string log = dir + "/screen.log";
    vxwritefile(dir + "/run.sh", "HOME=" + shquote(dir) + " XDG_CONFIG_HOME=" + shquote(cfg) +
                                     " ASAN_OPTIONS=detect_leaks=0 " + shquote(VX_BINARY) +
                                     " --screen-log " + shquote(log) + " " + shquote(img) +
                                     " 2> " + shquote(dir + "/stderr") +
                                     "\necho $? > rc.tmp && mv rc.tmp rc\n");
    tmux("send-keys -t t " + shquote("cd " + shquote(dir) + " && sh run.sh") + " Enter");

    const view views[] = {
        {"the statistics at the start", "", " Media: " + SHOWN},
        {"the boot sector as a dump", "s b S-F2", "\u2190]0;PWN\u2022"},
        {"the boot sector decoded", "S-F5", "OEM name:"},
        {"the root as entries", "H S-F4", "   " + SHOWN + " .TXT"},
        {"the root as a dump", "S-F2", "\u2190[2J"},
        {"cluster 2 with its owner", "S 2 Enter", "Cluster 2:1 \\" + SHOWN},
        // DOS cannot open a name with control codes: the file is not tracked
        {"its file tracked", "C-t", " locked lock error 0"},
        {"its clusters mapped", "m", "\n2 3\n"},
        {"cluster 2 as text", "S-F3", "line 30 of h"},
        {"the DOS listing", "F1", SHOWN},
        {"the list of indexed files", "F2", "\\" + SHOWN},
        {"the initialisation file", "x", "; " + SHOWN},
        {"the saved state", "y", "find: \\x1B]0;PWN\\x07\\x1B[2JQ"},
        {"the statistics", "BSpace", " Volume: " + SHOWN},
    };
    std::vector<std::string> faults;
    for (const view &v : views) {
        SCOPED_TRACE(v.name);
        size_t bells0 = rang();
        // One key at a time, each once the screen has settled after the last: a key typed
        // while a command runs is dropped by the next prompt.
        std::istringstream ks(v.keys);
        for (std::string key; ks >> key;) {
            std::string was = pane();
            tmux("send-keys -t t " + key);
            waitfor([&] { return pane() != was; }, 2000);
            waitfor([&] {
                std::string a = pane();
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                return pane() == a;
            }, 3000);
        }
        bool shown = waitfor([&] { return pane().find(v.shows) != std::string::npos; });
        EXPECT_TRUE(shown) << "not shown: " << v.shows << "\n" << pane();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));   // a late bell
        EXPECT_EQ(title(), title0) << "the pane's title changed";
        if (rang() != bells0) faults.push_back(v.name);
    }
    EXPECT_TRUE(faults.empty()) << "the bell rang in: " << ::testing::PrintToString(faults);

    // Nothing cleared the screen: what the pane shows is the program's own last screen.
    std::string last = pane();
    tmux("send-keys -t t M-x");
    ASSERT_TRUE(waitfor([&] { return !readall(dir + "/rc").empty(); })) << pane();
    EXPECT_EQ(readall(dir + "/rc"), "0\n") << readall(dir + "/stderr");
    // The prompt row is left out: the quit key echoes there.
    std::vector<std::string> rows = vxlines(last);
    std::string block;
    for (size_t i = 0; i + 1 < rows.size(); i++)
        block += unpadded(rows[i]) + "\n";
    EXPECT_TRUE(logcontains(readall(log), block)) << "the pane differs from the program's screen";
    EXPECT_EQ(readall(img), before);
}

}  // namespace
