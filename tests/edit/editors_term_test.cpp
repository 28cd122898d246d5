// Both editors in a real terminal under tmux: every key the entry editor reads through the
// BIOS arrives as its own code and moves the cursor to the field it should, the edits are
// drawn in place on the entry line's row, and the change editor takes a function key as 0
// and then its scan code.
#include "edit/fixture.h"

#include <chrono>
#include <thread>
#include <unistd.h>
#include "support/wait.h"

using namespace edit;

namespace {

struct termcase {
    const char *term;
    int rows;
};

void PrintTo(const termcase &c, std::ostream *os) { *os << c.term << " " << c.rows << " rows"; }

class EditorsTerminal : public ::testing::TestWithParam<termcase> {
protected:
    void SetUp() override
    {
        if (vxsh("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        dir = vxtempdir();
        sock = "vxedit-" + std::to_string(getpid()) + "-" + GetParam().term + "-" +
               std::to_string(height());
        vxwritefile(dir + "/tmux.conf", std::string("set -g default-terminal \"") + GetParam().term +
                                            "\"\nset -g status off\n");
        ASSERT_EQ(vxsh("tmux -L " + sock + " -u -f " + shquote(dir + "/tmux.conf") +
                       " new-session -d -x 80 -y " + std::to_string(height()) + " -s t sh"), 0);
    }
    void TearDown() override
    {
        if (!sock.empty()) tmux("kill-server");
    }
    std::string tmux(const std::string &args) const
    {
        return vxshout("tmux -L " + sock + " " + args + " 2>/dev/null");
    }
    int height() const { return GetParam().rows; }
    void keys(const std::string &k) const { tmux("send-keys -t t " + k); }
    std::vector<std::string> screen() const { return vxlines(tmux("capture-pane -p -t t")); }
    std::string shown() const { return tmux("capture-pane -p -t t"); }
    std::pair<int, int> cursor() const
    {
        std::string s = tmux("display -p -t t '#{cursor_y} #{cursor_x}'");
        int y = -1, x = -1;
        sscanf(s.c_str(), "%d %d", &y, &x);
        return {y, x};
    }
    // The lowest row of the screen holding exactly this line, or -1.
    int rowof(const std::string &line) const
    {
        auto v = screen();
        for (int i = (int)v.size() - 1; i >= 0; i--)
            if (unpadded(v[i]) == line) return i;
        return -1;
    }
    // Sends a key and waits until the cursor stands at (row, col).
    ::testing::AssertionResult key(const std::string &k, int row, int col)
    {
        keys(k);
        if (waitfor([&] { return cursor() == std::make_pair(row, col); }, 3000))
            return ::testing::AssertionSuccess();
        auto c = cursor();
        return ::testing::AssertionFailure() << k << ": cursor at " << c.first << "," << c.second
                                             << " instead of " << row << "," << col << "\n" << shown();
    }
    std::string dir, sock;
};

TEST_P(EditorsTerminal, EntryEditedInPlaceAndKeysAsTheBiosGivesThem)
{
    std::string img = rootfloppy(dir);
    std::string before = vxreadfile(img);
    vxsh("mkdir -p " + shquote(dir + "/cfg/vorbix"));
    vxwritefile(dir + "/cfg/vorbix/VORBIX.INI", WRITEINI);
    vxwritefile(dir + "/run.sh", "HOME=" + shquote(dir) + " XDG_CONFIG_HOME=" + shquote(dir + "/cfg") +
                                     " ASAN_OPTIONS=detect_leaks=0 " + shquote(VX_BINARY) + " " +
                                     shquote(img) + "\necho $? > rc.tmp && mv rc.tmp rc\n");
    keys(shquote("cd " + shquote(dir) + " && sh run.sh") + " Enter");
    ASSERT_TRUE(waitfor([&] { return shown().find("(00000)*") != std::string::npos; })) << shown();

    keys("M-w");
    keys(height() > 25 ? "C-c" : "C-d");        // either opens the editor
    // Each entry line goes on the row below the last one until the screen is full, then on
    // the last row; the fields are found on whatever row it is.
    const int last = height() - 1;
    auto below = [&](int r) { return r < last ? r + 1 : last; };
    const std::string vol = "001      VOLLBL  .       Vol    10:20:15   02/03/01         0         0";
    const std::string hello = "002      HELLO   .TXT   R___A   10:20:15   02/03/01         2         6";
    const std::string world = "002      WORLD   .TXT   ____A   23:59:15   02/03/01         2         6";
    ASSERT_TRUE(waitfor([&] { return rowof(vol) >= 0 && cursor().second == 4; })) << shown();
    int r = rowof(vol);
    EXPECT_EQ(cursor().first, r);
    if (height() > 25) {
        EXPECT_LT(r, last) << "the screen should not be full yet";
    }
    ASSERT_TRUE(key("Down", r = below(r), 4));
    EXPECT_EQ(rowof(hello), r);
    EXPECT_EQ(rowof(vol), r - 1);
    EXPECT_TRUE(key("Tab", r, 9));              // into the name
    EXPECT_TRUE(key("BTab", r, 4));             // Shift-Tab: back to field 0
    EXPECT_TRUE(key("Right", r, 9));
    EXPECT_TRUE(key("Left", r, 4));
    EXPECT_TRUE(key("C-Right", r, 9));
    EXPECT_TRUE(key("W", r, 10));
    EXPECT_TRUE(key("Space", r, 10));           // refused in a name
    EXPECT_TRUE(key("ORLD", r, 14));
    EXPECT_TRUE(key("Tab", r, 18));
    EXPECT_TRUE(key("Tab", r, 24));
    EXPECT_TRUE(key("Space", r, 24));           // R cleared
    EXPECT_TRUE(key("Tab", r, 32));
    EXPECT_TRUE(key("2359", r, 38));
    EXPECT_EQ(rowof(world), r) << "the entry line redrawn in place at its row\n" << shown();
    EXPECT_TRUE(key("Escape", r, 32));          // Esc starts the field again
    EXPECT_TRUE(key("BTab", r, 24));
    EXPECT_TRUE(key("BTab", r, 18));
    EXPECT_TRUE(key("BTab", r, 9));
    int edited = r;
    EXPECT_TRUE(key("BSpace", r = below(r), 4));   // Backspace at the name's start: entry 1
    EXPECT_EQ(rowof(world), r - 1) << shown();
    EXPECT_EQ(rowof(hello), -1) << shown();
    EXPECT_EQ(rowof(vol), r);
    EXPECT_TRUE(key("Enter", r = below(r), 4));    // entry 2 again
    EXPECT_EQ(rowof(world), r) << shown();
    EXPECT_TRUE(key("Up", r = below(r), 4));
    EXPECT_EQ(rowof(vol), r) << shown();
    if (height() > 25) {
        // Nothing has scrolled: the edited line is still on the row it was edited on.
        EXPECT_EQ(unpadded(screen()[edited]), world) << shown();
    }
    // The editor ends with a newline; the prompt follows after an empty line.
    EXPECT_TRUE(key("Escape", below(below(r)), 8));
    EXPECT_EQ(screen()[below(below(r))], "(00000)*");

    keys("w");
    ASSERT_TRUE(waitfor([&] { return shown().find("*w write sector") != std::string::npos; })) << shown();
    std::string want = sectorof(before, ROOTSEC);
    want.replace(32, 5, "WORLD");
    want[32 + 11] = 0x20;
    put16(want, 32 + 22, 23 << 11 | 59 << 5 | 15);
    EXPECT_TRUE(changedonly(before, vxreadfile(img), ROOTSEC, want));

    // The change editor reads through DOS: F7 is 0 (ignored), then 0x41, the digit A;
    // Right is 0 and then 0x4D, both ignored.
    keys("c Enter F7 1 Right .");
    ASSERT_TRUE(waitfor([&] { return rowof("001: 4F 'O'") >= 0 && screen()[last] == "(00000)*"; }))
        << shown();
    int at = rowof("000: 56 'V'  A1");
    ASSERT_GE(at, 1) << shown();
    auto v = screen();
    EXPECT_EQ(unpadded(v[at - 1]), "000: 56 'V'");
    keys("q y");
    ASSERT_TRUE(waitfor([&] { return !vxreadfile(dir + "/rc").empty(); })) << shown();
    EXPECT_EQ(vxreadfile(dir + "/rc"), "0\n");
}

// A full screen of 25 rows, and a taller one that has not scrolled when the editor starts.
INSTANTIATE_TEST_SUITE_P(Tmux, EditorsTerminal,
                         ::testing::Values(termcase{"tmux-256color", 25}, termcase{"xterm-256color", 25},
                                           termcase{"tmux-256color", 50}),
                         [](const auto &info) {
                             std::string n = info.param.term;
                             for (auto &c : n) if (c == '-') c = '_';
                             return n + "_" + std::to_string(info.param.rows);
                         });

}  // namespace
