// The run-time library: formatting (with the far pointer of the memory map), text and
// binary streams over DOS handles, error texts, and where handles 1 and 2 lead.
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "support/images.h"
#include "support/session.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

struct RtlTest : vxmachine {};

// Formats that the compiler's printf checking does not know (%Fp, %Np, a lone %).
int fmt(char *buf, size_t size, const char *f, ...) {
    va_list ap;
    va_start(ap, f);
    int n = rt_vsnprintf(buf, size, f, ap);
    va_end(ap);
    return n;
}

// Each row formats the same way as the host's formatter.
#define SAME(...)                                                                     \
    do {                                                                              \
        char ours[256], host[256];                                                    \
        int a = rt_snprintf(ours, sizeof ours, __VA_ARGS__);                         \
        int b = snprintf(host, sizeof host, __VA_ARGS__);                            \
        EXPECT_EQ(a, b) << #__VA_ARGS__;                                              \
        EXPECT_STREQ(ours, host) << #__VA_ARGS__;                                     \
    } while (0)

TEST_F(RtlTest, StandardConversions) {
    SAME("%d %i %u", -42, 17, 4000000000u);
    SAME("[%5d] [%-5d] [%05d] [%+d] [% d] [%.3d] [%8.3d] [%-+6d]", 42, 42, -42, 42, 42, 7, -7, 3);
    SAME("%ld %lu %lld %llu", LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX);
    // An int wider than %hd or %hhu takes is cut as the host's printf cuts it: a deliberate
    // mismatch, which the compilers' format check would refuse.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    SAME("%hd %hhu", 70000, 300);
#pragma GCC diagnostic pop
    SAME("%x %X %#x %#X %o %#o %#o %08lx", 0xbeefu, 0xbeefu, 255u, 255u, 8u, 8u, 0u, 0x1aUL);
    SAME("[%.0d] [%.0x] [%#.0o] [%5.0d]", 0, 0u, 0u, 0);
    SAME("[%s] [%10s] [%-10s] [%.3s] [%*s] [%-*.*s]", "abc", "abc", "abc", "abcdef", 6, "ab", 6, 2, "xyz");
    SAME("[%c] [%3c] [%-3c] %%", 'A', 'B', 'C');
    SAME("%f %.2f %10.3f %-10.1f| %e %E %g %G %.0f %#.0f", 3.14159, 2.5, -1.0 / 3, 9.99, 12345.678,
         0.000123, 0.0001, 1e20, 2.5, 2.0);
    SAME("%zu %jd %td", size_t(123), intmax_t(-5), ptrdiff_t(9));
    SAME("[%*d] [%-*d]", -4, 1, 4, 2);
    // Text that is no conversion stays as written.
    char buf[64];
    EXPECT_EQ(fmt(buf, sizeof buf, "100%"), 4);
    EXPECT_STREQ(buf, "100%");
    // A short buffer: cut, terminated, the full length returned.
    EXPECT_EQ(rt_snprintf(buf, 5, "%s-%d", "abcdef", 12), 9);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(rt_snprintf(nullptr, 0, "%d", 12345), 5);
    int n = 0;
    rt_snprintf(buf, sizeof buf, "abc%n", &n);
    EXPECT_EQ(n, 3);
}

TEST_F(RtlTest, FarPointersOfTheMemoryMap) {
    void *p = heap_alloc(100);
    ASSERT_NE(p, nullptr);
    char want[16], buf[32];
    snprintf(want, sizeof want, "%04X:%04X", mem_seg(p), mem_off(p));
    fmt(buf, sizeof buf, "%Fp", p);
    EXPECT_STREQ(buf, want);
    rt_snprintf(buf, sizeof buf, "%p", p);
    EXPECT_STREQ(buf, want);
    struct row { uint16_t seg, off; const char *fmt, *text; };
    const row rows[] = {
        {0xB800, 0x0000, "%Fp", "B800:0000"},
        {0xB800, 0x0012, "%Fp", "B801:0002"},          // normalised
        {0xB800, 0x0012, "[%12Fp]", "[   B801:0002]"},
        {0xB800, 0x0012, "[%-10Fp]", "[B801:0002 ]"},
        {0xB800, 0x0012, "%Np", "0002"},
    };
    for (const row &r : rows) {
        fmt(buf, sizeof buf, r.fmt, (void *)mem_ptr(r.seg, r.off));
        EXPECT_STREQ(buf, r.text) << r.fmt;
    }
    fmt(buf, sizeof buf, "%Fp", (void *)nullptr);
    EXPECT_STREQ(buf, "0000:0000");
    fmt(buf, sizeof buf, "%Fs|%F", "far", 1.5);  // %Fs is a string, %F a number
    EXPECT_STREQ(buf, "far|1.500000");
    heap_free(p);
}

TEST_F(RtlTest, TextStreamsTranslateLineEndsOnly) {
    struct row { const char *mode; std::string written, onfile; };
    const std::string data("a\nb\r\nc\x1a\rd\n\n", 11);
    const row rows[] = {
        {"w", data, std::string("a\r\nb\r\r\nc\x1a\rd\r\n\r\n", 15)},
        {"wt", data, std::string("a\r\nb\r\r\nc\x1a\rd\r\n\r\n", 15)},
        {"wb", data, data},
    };
    for (const row &r : rows) {
        std::string path = dir + "/out.txt";
        rtfile *f = rt_fopen(path.c_str(), r.mode);
        ASSERT_NE(f, nullptr) << r.mode;
        EXPECT_EQ(rt_fwrite(r.written.data(), 1, r.written.size(), f), r.written.size());
        EXPECT_EQ(rt_fclose(f), 0);
        EXPECT_EQ(vxreadfile(path), r.onfile) << r.mode;
        // Reading it back in the same mode gives what was written.
        f = rt_fopen(path.c_str(), r.mode[1] == 'b' ? "rb" : "r");
        ASSERT_NE(f, nullptr);
        char buf[64];
        size_t n = rt_fread(buf, 1, sizeof buf, f);
        EXPECT_EQ(std::string(buf, n), r.written) << r.mode;
        EXPECT_TRUE(rt_feof(f));
        rt_fclose(f);
    }
    // CR LF split across the stream's buffer, a lone CR at the very end, 0x1A as data.
    std::string raw = std::string(511, 'x') + "\r\n" + "y\r\r\n\x1a" + "z\r";
    vxwritefile(dir + "/in.txt", raw);
    rtfile *f = rt_fopen((dir + "/in.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string got;
    for (int c; (c = rt_fgetc(f)) != -1;) got += char(c);
    EXPECT_EQ(got, std::string(511, 'x') + "\n" + "y\r\n\x1a" + "z\r");
    rt_fclose(f);
}

TEST_F(RtlTest, LinesPositionsAndModes) {
    std::string path = dir + "/lines.txt";
    vxwritefile(path, "first line\r\nsecond\r\n" + std::string(150, 'L') + "\r\nlast");
    rtfile *f = rt_fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[100];
    ASSERT_NE(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first line\n");
    EXPECT_EQ(rt_ftell(f), 12);
    ASSERT_NE(rt_fgets(line, 5, f), nullptr);             // a line longer than the buffer
    EXPECT_STREQ(line, "seco");
    ASSERT_NE(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "nd\n");
    ASSERT_NE(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(strlen(line), 99u);                          // pieces of size - 1
    ASSERT_NE(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), std::string(51, 'L') + "\n");
    ASSERT_NE(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(rt_fgets(line, sizeof line, f), nullptr);
    EXPECT_TRUE(rt_feof(f));
    EXPECT_EQ(rt_fseek(f, 6, 0), 0);
    EXPECT_FALSE(rt_feof(f));
    EXPECT_EQ(rt_fgetc(f), 'l');
    rt_fclose(f);
    // Append and update.
    f = rt_fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    rt_fprintf(f, "+%d\n", 1);
    rt_fclose(f);
    std::string all = vxreadfile(path);
    EXPECT_EQ(all.substr(all.size() - 8), "last+1\r\n");
    f = rt_fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rt_fgetc(f), 'f');
    EXPECT_EQ(rt_fseek(f, 0, 1), 0);
    EXPECT_EQ(rt_fputc('I', f), 'I');
    EXPECT_EQ(rt_fgetc(f), 'r');
    rt_fclose(f);
    EXPECT_EQ(vxreadfile(path).substr(0, 5), "fIrst");
    // Failures set the error number, whose text is the standard one.
    rt_errno = 0;
    EXPECT_EQ(rt_fopen((dir + "/none.txt").c_str(), "r"), nullptr);
    EXPECT_EQ(rt_errno, 2);
    EXPECT_EQ(rt_fopen((dir + "/no/such.txt").c_str(), "w"), nullptr);
    EXPECT_EQ(rt_errno, 3);
    EXPECT_EQ(rt_fopen(path.c_str(), "q"), nullptr);
    struct row { int num; const char *text; };
    const row texts[] = {{2, "No such file or directory"}, {3, "Path not found"},
                         {4, "Too many open files"}, {5, "Permission denied"},
                         {6, "Bad file handle"}, {13, "Invalid data"}, {18, "No more files"},
                         {21, "Drive not ready"}, {999, "Unknown error"}};
    for (const row &r : texts) EXPECT_STREQ(rt_strerror(r.num), r.text) << r.num;
}

// Binary writes of every size around the buffer, single bytes between them, a seek back
// that rewrites bytes still in the buffer and one already written, and appends: the file
// holds the bytes in order, and ftell agrees with it all along.
TEST_F(RtlTest, BufferedBinaryWritesLandInOrder) {
    std::string path = dir + "/big.bin", want;
    rtfile *f = rt_fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    uint32_t seed = 7;
    for (size_t n : {1u, 511u, 32767u, 32768u, 32769u, 70000u, 3u, 65024u, 200000u}) {
        std::string chunk(n, 0);
        for (char &c : chunk) c = char((seed = seed * 1103515245 + 12345) >> 16);
        ASSERT_EQ(rt_fwrite(chunk.data(), 1, n, f), n) << n;
        want += chunk;
        ASSERT_EQ(rt_fputc('\n', f), '\n');               // no CR in a binary stream
        want += '\n';
        ASSERT_EQ(rt_ftell(f), long(want.size())) << n;
    }
    ASSERT_EQ(rt_fseek(f, 5, 0), 0);
    rt_fputs("HEAD", f);
    want.replace(5, 4, "HEAD");
    ASSERT_EQ(rt_fseek(f, 0, 2), 0);
    for (int i = 0; i < 40000; i++) rt_fputc('z', f);
    want += std::string(40000, 'z');
    ASSERT_EQ(rt_fseek(f, -3, 2), 0);                      // inside what the buffer held
    rt_fputc('!', f);
    want[want.size() - 3] = '!';
    EXPECT_EQ(rt_fclose(f), 0);
    EXPECT_TRUE(vxreadfile(path) == want);
    f = rt_fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::string tail(100000, 't');
    ASSERT_EQ(rt_fwrite(tail.data(), 1, tail.size(), f), tail.size());
    rt_fputc('.', f);
    EXPECT_EQ(rt_fclose(f), 0);
    EXPECT_TRUE(vxreadfile(path) == want + tail + ".");
}

// Host fd 1 (or 2) replaced for the duration of a test.
struct fdswap {
    int saved, which;
    explicit fdswap(const std::string &path, int fdno = 1) : which(fdno) {
        fflush(stdout);
        fflush(stderr);
        saved = dup(which);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        dup2(fd, which);
        close(fd);
        files_reset();
    }
    ~fdswap() {
        fflush(stdout);
        fflush(stderr);
        dup2(saved, which);
        close(saved);
        files_setlogstdout(0);
        files_reset();
    }
};

TEST_F(RtlTest, StandardHandlesFollowRedirection) {
    std::string out = dir + "/stdout.txt";
    {
        fdswap s(out);
        EXPECT_EQ(dos_isatty(1), 0);
        rt_printf("a\nb");
        dos_putc('!');
        rt_fputs("\n", rt_stdout);
        files_setlogstdout(1);              // the screen log on fd 1 makes it the console
        EXPECT_EQ(dos_isatty(1), 1);
        rt_printf("to the screen");
    }
    EXPECT_EQ(vxreadfile(out), "a\r\nb!\r\n");
    {
        fdswap s("/dev/null");              // a character device is the console
        EXPECT_EQ(dos_isatty(1), 1);
        bios_reset(25, 640);
        rt_printf("HI\n");
        EXPECT_EQ(mem_peek(0xB800, 0), 'H');
        EXPECT_EQ(mem_peek(0xB800, 2), 'I');
    }
}

// Handle 2 is the console whatever the host's stderr is, as DOS's shell cannot
// redirect it: the library's reports are seen on the screen.
TEST_F(RtlTest, StandardErrorIsAlwaysTheScreen) {
    std::string err = dir + "/stderr.txt";
    {
        fdswap s(err, 2);
        EXPECT_EQ(dos_isatty(2), 1);
        rt_fprintf(rt_stderr, "E!\n");
        uint16_t done = 0;
        EXPECT_EQ(dos_write(2, "x", 1, &done), 0);
        EXPECT_EQ(done, 1);
    }
    EXPECT_EQ(vxreadfile(err), "");
    EXPECT_EQ(mem_peek(0xB800, 0), 'E');
    EXPECT_EQ(mem_peek(0xB800, 2), '!');
    EXPECT_EQ(mem_peek(0xB800, 160), 'x') << "the next row, after CR LF";
}

} // namespace
