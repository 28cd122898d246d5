// The real terminal under tmux: every named key arrives as its BIOS code, the screen shows
// code page 437 glyphs, and the terminal is given back after a normal exit and a SIGTERM.
#include "keys_cases.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#include "support/wait.h"

namespace {

struct pane {
    std::string sock, dir;
    std::string tmux(const std::string &args) const {
        return vxshout("tmux -L " + sock + " " + args + " 2>/dev/null");
    }
    void keys(const std::string &args) const { tmux("send-keys -t t " + args); }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    bool alternate() const { return tmux("display -p -t t '#{alternate_on}'") == "1\n"; }
    bool keypadmode() const { return tmux("display -p -t t '#{keypad_flag}'") == "1\n"; }
};

// stty -a without its "rows N; columns N;".
std::string withoutsize(std::string s) {
    size_t a = s.find("rows "), b = s.find("columns ", a == std::string::npos ? 0 : a);
    size_t end = b == std::string::npos ? b : s.find(';', b);
    if (a != std::string::npos && end != std::string::npos) s.erase(a, end + 1 - a);
    return s;
}

class Terminal : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        if (vxsh("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        p.dir = vxtempdir();
        std::string term = GetParam();
        p.sock = "vxterm-" + std::to_string(getpid()) + "-" + term;
        vxwritefile(p.dir + "/tmux.conf", "set -g default-terminal \"" + term + "\"\nset -g status off\n");
        ASSERT_EQ(vxsh("tmux -L " + p.sock + " -u -f " + shquote(p.dir + "/tmux.conf") +
                       " new-session -d -x 80 -y 25 -s t sh"), 0);
    }
    void TearDown() override {
        if (!p.sock.empty()) p.tmux("kill-server");
    }
    // Starts keylog in the pane between two stty -a; waits until it reads keys.
    void start(const std::string &tag, int count, const std::string &mode = "") {
        std::string d = p.dir + "/" + tag;
        vxsh("mkdir -p " + shquote(d));
        vxwritefile(d + "/run.sh", "stty -a > before.txt\nASAN_OPTIONS=detect_leaks=0 " +
                    shquote(std::string(VX_BINARY_DIR) + "/keylog") + " log.txt " +
                    std::to_string(count) + " " + mode + "\necho $? > rc.txt.tmp\nstty -a > after.txt\n" +
                    "mv rc.txt.tmp rc.txt\n");
        p.keys(shquote("cd " + shquote(d) + " && sh run.sh") + " Enter");
        log = d + "/log.txt";
        rc = d + "/rc.txt";
        before = d + "/before.txt";
        after = d + "/after.txt";
        child = d + "/child.txt";
        ASSERT_TRUE(waitfor([&] { return vxreadfile(log).find('\n') != std::string::npos; }))
            << "keylog did not start:\n" << p.screen();
        ASSERT_TRUE(waitfor([&] { return p.screen().find("keylog ready") != std::string::npos; }));
    }
    // The terminal's entry has keypad modes (smkx): the program runs in application mode.
    bool haskeypadmodes() const { return std::string(GetParam()) != "linux"; }
    // resized: the window size differs from the start, so stty -a is compared without it
    void given_back(int code, bool resized = false) {
        ASSERT_TRUE(waitfor([&] { return !vxreadfile(rc).empty(); })) << p.screen();
        EXPECT_EQ(vxreadfile(rc), std::to_string(code) + "\n");
        EXPECT_FALSE(p.alternate()) << "the alternate screen is still on";
        EXPECT_FALSE(p.keypadmode()) << "keypad application mode is still on";
        auto modes = [&](const std::string &f) {
            std::string s = vxreadfile(f);
            return resized ? withoutsize(s) : s;
        };
        EXPECT_EQ(modes(after), modes(before)) << "stty -a differs after the run";
    }
    pane p;
    std::string log, rc, before, after, child;
};

TEST_P(Terminal, KeysGlyphsAndGivingTheTerminalBack) {
    auto cases = namedkeys();
    struct typed { std::string send; uint16_t code; std::string what; };
    std::vector<typed> all;
    for (auto &k : cases)
        all.push_back({k.tmux == "<" ? "-l '<'" : k.tmux, fromterminal(k), k.notation});
    for (auto &c : std::vector<std::pair<std::string, uint16_t>>{
             {"a", 0x1E61}, {"Z", 0x2C5A}, {"1", 0x0231}, {"!", 0x0221}, {"~", 0x297E}, {"/", 0x352F}})
        all.push_back({"-l " + shquote(c.first), c.second, c.first});
    // The keypad in application mode: Enter is Enter (and C-j above is Ctrl-J); the
    // digits and operators are the keys they type.
    for (auto &c : std::vector<std::pair<std::string, uint16_t>>{
             {"KPEnter", 0x1C0D}, {"KP0", 0x0B30}, {"KP4", 0x0534}, {"KP5", 0x0635},
             {"KP6", 0x0736}, {"KP9", 0x0A39}, {"KP+", 0x0D2B}, {"KP-", 0x0C2D},
             {"KP*", 0x092A}, {"KP/", 0x352F}, {"KP.", 0x342E}})
        all.push_back({"'" + c.first + "'", c.second, c.first});
    start("keys", (int)all.size());
    if (HasFatalFailure()) return;
    EXPECT_TRUE(p.keypadmode());

    std::string s = p.screen();
    EXPECT_NE(s.find("\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B"
                     "\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190"
                     "\u221F\u2194\u25B2\u25BC"), std::string::npos) << s;
    EXPECT_NE(s.find("\u2302\u2591\u2592\u2593\u2554\u2550\u2557\u03B1\u00DF\u00E9\u221A"), std::string::npos) << s;
    EXPECT_TRUE(p.alternate());

    for (size_t i = 0; i < all.size(); i++) {
        p.keys(all[i].send);
        bool got = waitfor([&] { return vxlines(vxreadfile(log)).size() >= i + 2; }, 3000);
        ASSERT_TRUE(got) << all[i].what << " (" << all[i].send << ") was not read";
        auto lines = vxlines(vxreadfile(log));
        char want[8];
        snprintf(want, sizeof want, "%04X", all[i].code);
        EXPECT_EQ(lines[i + 1], want) << all[i].what << " sent as " << all[i].send;
    }
    given_back(0);
    // What the program showed stays on the normal screen after it ends.
    s = p.screen();
    EXPECT_NE(s.find("\u2302\u2591\u2592\u2593\u2554\u2550\u2557"), std::string::npos) << s;
    EXPECT_NE(s.find("keylog ready"), std::string::npos) << s;
}

TEST_P(Terminal, SigtermGivesTheTerminalBack) {
    start("sigterm", 1000);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(p.alternate());
    int pid = std::atoi(vxreadfile(log).substr(4).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    given_back(128 + SIGTERM);
}

TEST_P(Terminal, ChildGetsANormalTerminalAndCtrlCEndsADosRead) {
    start("child", 1000, "ds");
    if (HasFatalFailure()) return;
    EXPECT_EQ(vxreadfile(child), vxreadfile(before)) << "the child's stty -a differs";
    EXPECT_EQ(vxreadfile(child + ".keypad"), "0\n") << "the child got keypad application mode";
    EXPECT_TRUE(p.keypadmode()) << "taken back after the child";
    EXPECT_TRUE(p.alternate()) << "taken back after the child";
    EXPECT_NE(p.screen().find("\u263A\u263B\u2665"), std::string::npos) << "repainted:\n" << p.screen();
    p.keys("F3");
    ASSERT_TRUE(waitfor([&] { return vxlines(vxreadfile(log)).size() >= 3; }));
    auto lines = vxlines(vxreadfile(log));
    EXPECT_EQ(lines[1], "0000");
    EXPECT_EQ(lines[2], "003D") << "F3 as 0, then its scan code";
    p.keys("C-c");
    given_back(130);
}

// A terminal made lower than the screen still shows the row with the cursor, where the
// output goes.
TEST_P(Terminal, ShrunkTerminalShowsTheCursorRow) {
    p.tmux("resize-window -t t -x 80 -y 40");
    start("shrink", 2, "b");
    if (HasFatalFailure()) return;
    auto lastline = [&] {
        auto lines = vxlines(p.screen());
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines.empty() ? std::string() : lines.back();
    };
    EXPECT_TRUE(waitfor([&] { return lastline() == "bottom line"; })) << p.screen();
    EXPECT_EQ(vxlines(p.screen()).size(), 40u);
    p.tmux("resize-window -t t -x 80 -y 30");
    // A key read after the resize: by then the program has redrawn for the new size.
    p.keys("a");
    ASSERT_TRUE(waitfor([&] { return vxlines(vxreadfile(log)).size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(vxlines(p.screen()).size(), 30u);
    EXPECT_EQ(lastline(), "bottom line") << p.screen();
    EXPECT_EQ(p.tmux("display -p -t t '#{cursor_y} #{cursor_x}'"), "29 11\n");
    p.keys("b");
    given_back(0, true);
}

// VORBIX itself in the terminal: keypad Enter shows the rest of the partial view, Ctrl-J
// the status line, and F11 and F12, bound to nothing, only bring a new prompt.
TEST_P(Terminal, VorbixTakesKeypadEnterCtrlJAndF11) {
    std::string d = p.dir + "/vorbix";
    vxsh("mkdir -p " + shquote(d + "/config"));
    std::string img = vxmkfat(d, "a.img", 1474560), slog = d + "/screen.log";
    rc = d + "/rc.txt";
    vxwritefile(d + "/run.sh", "HOME=" + shquote(d) + " XDG_CONFIG_HOME=" + shquote(d + "/config") +
                " ASAN_OPTIONS=detect_leaks=0 " + shquote(VX_BINARY) + " --no-folder --screen-log " +
                shquote(slog) + " " + shquote(img) + " /@\necho $? > rc.txt.tmp\nmv rc.txt.tmp rc.txt\n");
    p.keys(shquote("cd " + shquote(d) + " && sh run.sh") + " Enter");
    // the rows of the screen down to the last one written
    auto rows = [&] {
        auto l = vxlines(p.screen());
        while (!l.empty() && l.back().empty()) l.pop_back();
        return l;
    };
    auto endswith = [&](const std::vector<std::string> &tail) {
        auto l = rows();
        if (l.size() < tail.size()) return false;
        for (size_t i = 0; i < tail.size(); i++)
            if (l[l.size() - tail.size() + i].rfind(tail[i], 0) != 0) return false;
        return true;
    };
    ASSERT_TRUE(waitfor([&] { return endswith({"(00000)*"}); })) << p.screen();
    EXPECT_TRUE(p.keypadmode());
    // key, the rows it leaves at the bottom of the screen
    const std::pair<const char *, std::vector<std::string>> steps[] = {
        {"KPEnter", {"496: ", "(00000)*"}},
        {"C-j", {"(00000)*^J", "Sector 19  ROOT 1:14", "(00000)*"}},
        {"F11", {"(00000)*^J", "Sector 19  ROOT 1:14", "(00000)*", "(00000)*"}},
        {"F12", {"Sector 19  ROOT 1:14", "(00000)*", "(00000)*", "(00000)*"}},
    };
    for (auto &st : steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // the prompt's flush
        p.keys(st.first);
        EXPECT_TRUE(waitfor([&] { return endswith(st.second); }, 3000)) << st.first << ":\n" << p.screen();
    }
    p.keys("M-x");
    ASSERT_TRUE(waitfor([&] { return !vxreadfile(rc).empty(); })) << p.screen();
    EXPECT_EQ(vxreadfile(rc), "0\n");
    EXPECT_FALSE(p.keypadmode());
    std::string log = vxreadfile(slog);
    EXPECT_NE(log.find("(00000)*^M\n128: "), std::string::npos) << log;
    EXPECT_NE(log.find("(00000)*\n(00000)*\n(00000)* exit VORBIX"), std::string::npos) << log;
}

// F11 and F12 send ESC [ 2 3 ~ and ESC [ 2 4 ~ under tmux whatever the terminal type
// inside; what they mean is the terminal type's: Shift-F1 and Shift-F2 for the linux
// console, F11 and F12 (bound to nothing) for the others.
class FunctionKeys : public Terminal {};

TEST_P(FunctionKeys, ElevenAndTwelveByTheTerminalType) {
    start("fkeys", 4);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.keypadmode(), haskeypadmodes());
    bool linux = std::string(GetParam()) == "linux";
    std::vector<std::pair<std::string, const char *>> typed = {
        {"F11", linux ? "5400" : "8500"}, {"F12", linux ? "5500" : "8600"},
        {"S-F1", "5400"}, {"F10", "4400"}};
    for (size_t i = 0; i < typed.size(); i++) {
        p.keys(typed[i].first);
        ASSERT_TRUE(waitfor([&] { return vxlines(vxreadfile(log)).size() >= i + 2; }, 3000))
            << typed[i].first << " was not read";
        EXPECT_EQ(vxlines(vxreadfile(log))[i + 1], typed[i].second) << typed[i].first;
    }
    given_back(0);
}

INSTANTIATE_TEST_SUITE_P(Tmux, FunctionKeys,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color", "linux"),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (auto &c : n) if (c == '-') c = '_';
                             return n;
                         });

INSTANTIATE_TEST_SUITE_P(Tmux, Terminal, ::testing::Values("tmux-256color", "screen", "xterm-256color"),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (auto &c : n) if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
