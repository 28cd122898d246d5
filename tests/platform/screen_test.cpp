// The text screen: teletype, wrap, scroll, glyph and attribute writes, the B800 mirror and
// the screen log.
#include "platform/bios.h"
#include "platform/dos/console_dev.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/bios/screen.h"
#include "platform/bios/screenlog.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace {

struct Screen : ::testing::Test {
    void SetUp() override { bios_reset(25, 640); }
    void TearDown() override { slog_finish(); }
    static void put(const std::string &s) {
        for (unsigned char c : s) bios_teletype(c);
    }
    static uint8_t ch(int r, int c) { return mem_peek(0xB800, (uint16_t)((r * 80 + c) * 2)); }
    static uint8_t at(int r, int c) { return mem_peek(0xB800, (uint16_t)((r * 80 + c) * 2 + 1)); }
    static std::string row(int r) {
        char out[80 * 3 + 1];
        slog_format(scr.cells + r * 160, out);
        return out;
    }
    static void cursor(int r, int c) {
        uint8_t rr, cc;
        bios_getcursor(&rr, &cc);
        EXPECT_EQ(rr, r);
        EXPECT_EQ(cc, c);
    }
    std::string openlog() {
        path = vxtempdir() + "/screen.log";
        char err[200];
        EXPECT_EQ(slog_open(path.c_str(), err, sizeof err), 0) << err;
        return path;
    }
    std::string path;
};

TEST_F(Screen, TeletypeActsOnControls) {
    put("AB\r\nCD");
    EXPECT_EQ(row(0), "AB");
    EXPECT_EQ(row(1), "CD");
    cursor(1, 2);
    put("\b");
    EXPECT_EQ(row(1), "CD") << "backspace moves and erases nothing";
    put("\b\b\bX");          // and stops at column 0
    EXPECT_EQ(row(1), "XD");
    put("\a");
    cursor(1, 1);
    EXPECT_EQ(row(1), "XD");
    put("\rZ");
    EXPECT_EQ(row(1), "ZD");
    put("\n");               // LF alone keeps the column
    cursor(2, 1);
}

TEST_F(Screen, WrapsInTheLastColumnAndScrollsAtTheBottom) {
    put(std::string(80, 'x'));
    cursor(1, 0);
    bios_reset(25, 640);
    for (int i = 0; i < 24; i++) put("line " + std::to_string(i) + "\r\n");
    cursor(24, 0);
    EXPECT_EQ(row(0), "line 0");
    put("line 24\r\n");      // scrolls one line
    EXPECT_EQ(row(0), "line 1");
    EXPECT_EQ(row(23), "line 24");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(at(24, 5), SCR_ATTR);
    cursor(24, 0);
    bios_setcursor(24, 79);  // a character in the very last cell scrolls too
    put("E");
    cursor(24, 0);
    EXPECT_EQ(ch(23, 79), 'E');
}

TEST_F(Screen, CharacterAndGlyphWritesLeaveTheCursor) {
    bios_setcursor(3, 10);
    bios_writechar('A', 0x0F);
    EXPECT_EQ(ch(3, 10), 'A');
    EXPECT_EQ(at(3, 10), 0x0F);
    cursor(3, 10);
    bios_writeglyph(0x07, 1);            // a control code written as its glyph
    EXPECT_EQ(ch(3, 10), 0x07);
    EXPECT_EQ(at(3, 10), 0x0F) << "0Ah keeps the attribute";
    cursor(3, 10);
    bios_setcursor(3, 75);
    bios_writeglyph('-', 10);            // runs on into the next line
    EXPECT_EQ(ch(3, 79), '-');
    EXPECT_EQ(ch(4, 4), '-');
    EXPECT_EQ(ch(4, 5), ' ');
    cursor(3, 75);
    bios_setcursor(24, 70);
    bios_writeglyph('#', 500);           // stops at the end of the screen
    EXPECT_EQ(ch(24, 79), '#');
    EXPECT_EQ(mem_peek(0xB800, 25 * 160), 0);
    bios_setcursor(0, 0);
    put("\x01\x0f\x7f");                  // teletype shows other controls as glyphs
    EXPECT_EQ(row(0), "\u263A\u263C\u2302");
}

TEST_F(Screen, CellsAreTheVideoMemory) {
    put("Hi");
    uint8_t *v = mem_ptr(0xB800, 0);
    EXPECT_EQ(v[0], 'H');
    EXPECT_EQ(v[1], SCR_ATTR);
    EXPECT_EQ(v[2], 'i');
    v[160] = 'Q';                         // writing the memory writes the screen
    v[161] = 0x70;
    EXPECT_EQ(row(1), "Q");
    EXPECT_EQ(mem_linear(v), 0xB8000u);
}

TEST_F(Screen, CursorStaysOnTheScreen) {
    bios_setcursor(200, 200);
    cursor(24, 79);
    bios_reset(50, 640);
    EXPECT_EQ(bios_rows(), 50);
    bios_setcursor(49, 0);
    put("\n");
    cursor(49, 0);
}

TEST_F(Screen, LogHoldsScrolledRowsThenTheFinalScreen) {
    openlog();
    for (int i = 0; i < 27; i++) put("row " + std::to_string(i) + "   \r\n");
    put(std::string("\xb0\xdb\xff\x00 ", 5));   // cp437 glyphs; NUL and blanks at the end trimmed
    slog_finish();
    auto lines = vxlines(vxreadfile(path));
    ASSERT_EQ(lines.size(), 28u) << "3 rows scrolled off, then the 25 rows of the screen";
    for (int i = 0; i < 27; i++) EXPECT_EQ(lines[i], "row " + std::to_string(i));
    EXPECT_EQ(lines[27], "\u2591\u2588\u00A0");
}

TEST_F(Screen, LogEndsAtTheLastTextOrTheCursorRow) {
    openlog();
    bios_setcursor(5, 0);
    put("text");
    bios_setcursor(1, 0);
    slog_finish();
    EXPECT_EQ(vxreadfile(path), "\n\n\n\n\ntext\n");
    bios_reset(25, 640);
    openlog();
    put("top");
    bios_setcursor(3, 7);
    slog_finish();
    EXPECT_EQ(vxreadfile(path), "top\n\n\n\n");
    bios_reset(25, 640);
    openlog();
    slog_finish();
    EXPECT_EQ(vxreadfile(path), "\n") << "a blank screen is its cursor row";
}

TEST_F(Screen, LogThatCannotBeWrittenIsReported) {
    char err[200];
    ASSERT_EQ(slog_open("/dev/full", err, sizeof err), 0) << err;
    put("lost");
    ::testing::internal::CaptureStderr();
    slog_finish();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorbix: --screen-log /dev/full: " + std::string(std::strerror(ENOSPC)) + "\n");
    openlog();
    put("kept");
    ::testing::internal::CaptureStderr();
    slog_finish();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a log written whole says nothing";
}

TEST_F(Screen, SignalThatEndsTheProgramCompletesTheLog) {
    // not in a test directory: the child's exit removes those
    std::string log = "/tmp/vxsig-" + std::to_string(getpid()) + ".log";
    EXPECT_EXIT(
        {
            hostopts o;
            o.headless = 1;
            o.screenlog = log.c_str();
            char err[200];
            if (bios_start(&o, err, sizeof err) != 0) std::exit(1);
            put("bye");
            raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(vxreadfile(log), "bye\n");
    std::remove(log.c_str());
}

// Two SIGTERMs in quick succession (timeout sends one to the program, then one to its
// group): the second waits until the final screen is in the log. The log is a pipe
// smaller than the screen, so the second can be sent while the first is still writing.
TEST_F(Screen, TwoQuickSigtermsStillCompleteTheLog) {
    std::string fifo = vxtempdir() + "/log.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string row;
    for (int c = 0; c < SCR_COLS; c++) row += "\u2591";          // glyph 0xB0, 3 bytes
    std::string want;
    for (int r = 0; r < SCR_MINROWS; r++) want += row + "\n";
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(rd, 0);
        ASSERT_EQ(fcntl(rd, F_SETPIPE_SZ, 4096), 4096);
        ASSERT_LT(4096u, want.size());
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            hostopts o;
            o.headless = 1;
            o.screenlog = fifo.c_str();
            char err[200];
            if (bios_start(&o, err, sizeof err) != 0) _exit(3);
            for (int i = 0; i < SCR_COLS * SCR_MINROWS; i++) scr.cells[2 * i] = 0xB0;
            if (write(ready[1], "r", 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char b;
        ASSERT_EQ(read(ready[0], &b, 1), 1);
        close(ready[0]);
        std::string got;
        auto drain = [&](bool once) {
            for (int waited = 0; waited < 10000;) {
                char buf[1024];
                ssize_t n = read(rd, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, (size_t)n);
                    if (once) return;
                } else if (n == 0) {
                    return;                                         // the program is gone
                } else {
                    usleep(1000);
                    waited++;
                }
            }
        };
        kill(pid, SIGTERM);
        // Even rounds wait until the log is being written; odd ones send both at once.
        if (round % 2 == 0) drain(true);
        kill(pid, SIGTERM);
        drain(false);
        close(rd);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
}

TEST_F(Screen, ConsoleDeviceExpandsTabs) {
    const uint8_t s[] = "a\tb\r\n\t\tc";
    condev_write(s, sizeof s - 1);
    EXPECT_EQ(row(0), "a       b");
    EXPECT_EQ(row(1), "                c");
}

}  // namespace
