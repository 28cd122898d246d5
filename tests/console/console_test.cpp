// The console back-ends, the cursor primitives and the output helpers.
#include "support.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// What a back-end sends to standard output when it is redirected to a file.
static std::string redirected(int mode, void (*write)())
{
    char path[] = "/tmp/vxconsole-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // Text still buffered from the test runner would otherwise be written into the file once
    // descriptor 1 points there.
    fflush(stdout);
    // Keeps the real standard output open under another number; without it the runner's output
    // could not be brought back.
    int saved = dup(1);
    dup2(fd, 1);
    cleanmachine(mode);
    write();
    // Nothing is flushed before this, so a back-end must have passed its bytes on by the time
    // write returns.
    dup2(saved, 1);
    close(saved);
    dos_reset();
    std::string out;
    char buf[256];
    ssize_t n;
    // Descriptor 1 was a duplicate of fd and shared its file offset, which now stands at the end
    // of the output. Reading without the rewind would find nothing.
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    return out;
}

// Sends a line feed through both cprint and cputc, so the two paths must translate it alike.
static void letterlfletter()
{
    cprint("a\nb");
    cputc('c');
    cputc('\n');
    cputc('d');
}

TEST(ConsoleModes, LineEndsOfEachBackEndWhenRedirected)
{
    struct {
        int mode;
        const char *bytes;
    } cases[] = {
        {0, "a\r\nbc\r\nd"},    // the text stream writes CR before LF
        {1, "a\n\rbc\n\rd"},    // DOS character output: LF, then CR
        {2, ""},                // the BIOS back-end never reaches standard output
        {5, "a\r\nbc\r\nd"},    // any other mode is mode 0
        {-1, "a\r\nbc\r\nd"},
    };
    for (auto &c : cases)
        EXPECT_EQ(redirected(c.mode, letterlfletter), c.bytes) << "mode " << c.mode;
}

TEST(ConsoleModes, ByteFFDroppedOnlyByDosBackEnd)
{
    auto ff = [] { cprint("x\xffy"); cputc(0xFF); };
    EXPECT_EQ(redirected(1, ff), "xy");
    EXPECT_EQ(redirected(0, ff), "x\xffy\xff");
}

TEST(ConsoleModes, BiosBackEndGoesToScreenWithCrBeforeLf)
{
    cleanmachine(2);
    // trimmed keeps leading blanks, so without the CR the second row would read "  cd".
    cprint("ab\ncd");
    EXPECT_EQ(trimmed(screenrow(0)), "ab");
    EXPECT_EQ(trimmed(screenrow(1)), "cd");     // column 0: the CR came first
}

// From column 5 the next stop is 8, hence 3 blanks. From column 79 one blank reaches 80, which is
// column 0 of the next row, so 3 << 8 is expected.
TEST(ConsoleModes, BiosTabsGoToNextMultipleOfEight)
{
    struct {
        int startcol;
        int blanks;
    } cases[] = {{0, 8}, {5, 3}, {8, 8}, {79, 1}};
    for (auto &c : cases) {
        cleanmachine(2);
        setcursor(2, c.startcol);
        cputc('\t');
        uint16_t pos = cursorpos();
        int col = c.startcol + c.blanks;
        EXPECT_EQ(pos, col < 80 ? (2 << 8 | col) : (3 << 8)) << "from column " << c.startcol;
    }
    // the tab itself is not written: blanks stand in its place
    cleanmachine(2);
    cprint("ab\tc");
    EXPECT_EQ(trimmed(screenrow(0)), "ab      c");
}

TEST(ConsoleModes, DosAndBiosFormattedOutputCutAt127)
{
    std::string longtext(200, 'x');
    // redirected takes a plain function pointer, to which only a lambda without captures converts.
    // Statics let the lambda reach the text and hand back n.
    static std::string text;
    text = longtext;
    static int n;
    EXPECT_EQ(redirected(1, [] { n = cprint("%s", text.c_str()); }), std::string(127, 'x'));
    EXPECT_EQ(n, 127);
    cleanmachine(2);
    EXPECT_EQ(cprint("%s", longtext.c_str()), 127);
}

TEST(ConsoleHelpers, FillstrCutsAt79)
{
    cleanmachine();
    EXPECT_EQ(strlen(fillstr(100, '-')), 79u);
    EXPECT_EQ(fillstr(0, '-')[0], 0);
    EXPECT_STREQ(fillstr(3, '='), "===");
    EXPECT_EQ(fillstr(-4, '-')[0], 0);
}

// The margin is half of what is left of 80, rounded down: 10 characters leave 70 and give 35, 1
// leaves 79 and gives 39.
TEST(ConsoleHelpers, CenterMargins)
{
    struct {
        size_t len;
        int margin;
    } cases[] = {{10, 35}, {80, 0}, {79, 0}, {1, 39}, {81, 79}};   // wider: the margin wraps, cut to 79
    for (auto &c : cases) {
        cleanmachine(2);
        std::string text(c.len, 'T');
        center(text.c_str());
        std::string row = screenrow(0);
        EXPECT_EQ(row.find('T'), (size_t)c.margin) << "length " << c.len;
        // A text of 80 or more fills the row and wraps by itself, so the cursor is checked only
        // for shorter ones.
        if (c.len < 80) {
            EXPECT_EQ(cursorpos(), 1 << 8) << "a newline follows";
        }
    }
}

TEST(ConsoleHelpers, PrintlistAndPrintkeep)
{
    cleanmachine(2);
    // The nullptr ends the list, so "never" must not reach row 2.
    const char *const list[] = {"one", "two", nullptr, "never"};
    printlist(list);
    EXPECT_EQ(trimmed(screenrow(0)), "one");
    EXPECT_EQ(trimmed(screenrow(1)), "two");
    EXPECT_EQ(trimmed(screenrow(2)), "");
    uint16_t at = cursorpos();
    printkeep("12345");
    EXPECT_EQ(cursorpos(), at);
    EXPECT_EQ(trimmed(screenrow(2)), "12345");
}

TEST(ConsoleCursor, SaveRestoreEraseline)
{
    cleanmachine(2);
    cprint("hello world");
    setcursor(0, 5);
    // With 1 the cursor is stored and also returned, row 0 and column 5 packing to 5; the call
    // with 0 further down puts it back.
    EXPECT_EQ(savecursor(1), 5);
    eraseline();
    EXPECT_EQ(cursorpos(), 5) << "eraseline leaves the cursor";
    EXPECT_EQ(trimmed(screenrow(0)), "hello");
    setcursor(3, 7);
    int row, col;
    getcursor(&row, &col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 7);
    savecursor(0);
    EXPECT_EQ(cursorpos(), 5);
}

TEST(ConsoleCursor, VidcallAttributeWriteKeepsCursor)
{
    cleanmachine(2);
    setcursor(1, 10);
    // BIOS video function 9 writes the character in the low byte with attribute 0x0F, once, and
    // does not move the cursor.
    vidcall(0x0900 | 'Q', 0x0F, 1, 0);
    EXPECT_EQ(cursorpos(), 1 << 8 | 10);
    // Colour text memory has two bytes per cell, character then attribute. Row 1 starts at 80 * 2
    // = 160, and column 10 adds 20.
    const uint8_t *cell = mem_ptr(0xB800, (uint16_t)(160 + 20));
    EXPECT_EQ(cell[0], 'Q');
    EXPECT_EQ(cell[1], 0x0F);
}
