// The debug loop in-process: the heap dump with its pauses and the check of released
// memory, the status figures after minimise and grow.
#include "../console/support.h"
#include "console/prompts.h"
#include "diag/alloc.h"
#include "diag/debug.h"
#include "diskio/errors.h"
#include "platform/mem/memory_map.h"
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both hooks append here, which keeps formatted text and single characters in the order they were
// printed. Tests clear it before the part they want to look at.
std::string out;

// Returns the full formatted length, as printf does, even if the text was cut. A text of 600
// characters adds its first 511 and returns 600. A formatting error adds nothing.
int capprint(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
    return n;
}

int capputc(int c)
{
    out += (char)c;
    return c;
}

struct Debug : ::testing::Test {
    void SetUp() override
    {
        // The machine is reset before the hooks go in, so the hooks are what is in place when the
        // test body starts.
        cleanmachine(2);
        cprint = capprint;
        cputc = capputc;
        out.clear();
    }
};

// "SSSS:0000" of a block, as the dump prints it.
std::string at(const void *p, unsigned extra = 0)
{
    char b[16];
    // The address is brought to an offset below 16: linear 0x200FF prints as 200F:000F. An
    // overwrite inside a block therefore shows a different segment from the block's own line.
    uint32_t a = mem_linear(p) + extra;
    snprintf(b, sizeof b, "%04X:%04X", a >> 4, a & 15);
    return b;
}

// The search resumes one character after each hit, so overlapping matches would count separately.
size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t i = s.find(what); i != std::string::npos; i = s.find(what, i + 1)) n++;
    return n;
}

}  // namespace

TEST_F(Debug, DumpPausesAfterTheTwentySecondBlockLineThenEveryTwentyFour)
{
    for (int i = 0; i < 49; i++) ASSERT_NE(alloc(1, 16), nullptr);   // 49 used, 1 free far
    // One key for each of the two pauses.
    typekeys("ab");
    heapwalk(1);
    // 51 block lines in all (the near heap's one included): pauses after 22 and 46
    std::vector<size_t> before;
    size_t from = 0;
    // Each round counts the line starts between the previous pause and this one. The five block
    // lines after the second pause are left out, as is the Status line, which comes after the far
    // blocks.
    for (size_t m = out.find("<more>"); m != std::string::npos; m = out.find("<more>", m + 1)) {
        before.push_back(count(out.substr(from, m - from), "\n\t"));
        from = m;
    }
    // Has to stop the test on failure, because the next lines index both elements.
    ASSERT_EQ(before.size(), 2u) << out;
    EXPECT_EQ(before[0], 22u);
    EXPECT_EQ(before[1], 24u);
    EXPECT_EQ(count(out, " block at "), 51u);
    EXPECT_NE(out.find("\n\tStatus: end of heap\nNear Heap:"), std::string::npos);
    out.clear();
    // With 0 only the totals are printed, so there is no pause and no key is needed. The pairs are
    // far and near: 49 used far blocks and none near, one free block in each heap.
    heapwalk(0);
    EXPECT_EQ(out, "\n\tUsed blocks 49:0, Free blocks 1:1.\n");
}

TEST_F(Debug, AByteWrittenIntoAReleasedBlockIsAnOverwrite)
{
    // Released memory is filled with 0xFE, and the dump reports a byte that differs. Offset 255 is
    // the last of the 256 bytes, and 0xFF is just one above the fill, so the comparison has to be
    // exact and reach the end.
    struct {
        const char *what;
        int offset;             // -1: nothing written
        uint8_t byte;
    } cases[] = {
        {"untouched", -1, 0},
        {"first byte", 0, 0x41},
        {"last byte", 255, 0x00},
        {"the fill's neighbour value", 100, 0xFF},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each row keeps the block spoilt by one row out of the next dump. The
        // hooks have to be set again after it.
        cleanmachine(2);
        cprint = capprint;
        cputc = capputc;
        auto *a = (uint8_t *)alloc(1, 256);
        auto *b = (uint8_t *)alloc(1, 256);
        // Without a used block behind it, b would join the free end of the heap when released and
        // would not be listed with size 256.
        auto *keep = (uint8_t *)alloc(1, 16);
        freep(b);                       // filled with 0xFE, between two used blocks
        ASSERT_NE(a, nullptr);
        ASSERT_NE(keep, nullptr);
        if (c.offset >= 0) {
            ASAN_UNPOISON_MEMORY_REGION(b + c.offset, 1);   // past the guard on purpose
            b[c.offset] = c.byte;
        }
        out.clear();
        heapwalk(1);
        std::string line = "\n\tFREE block at " + at(b) + " of size 256\t";
        size_t l = out.find(line);
        ASSERT_NE(l, std::string::npos) << out;
        // Takes what follows the tab up to the end of the line. The search starts at l + 1 because
        // the text at l itself begins with a newline.
        std::string rest = out.substr(l + line.size(), out.find('\n', l + 1) - l - line.size());
        char want[64] = "";
        if (c.offset >= 0)
            snprintf(want, sizeof want, " overwrite at %s (%02X)", at(b, c.offset).c_str(), c.byte);
        EXPECT_EQ(rest, want);
        EXPECT_EQ(count(out, "overwrite"), c.offset >= 0 ? 1u : 0u) << "the free end is clean";
    }
}

TEST_F(Debug, StatusAfterMinimiseAndGrow)
{
    void *a = alloc(1, 100), *b = alloc(1, 100);
    // b lies next to the free end and joins it, so the far heap has one free block and not two.
    freep(b);
    uint32_t near0 = near_avail();
    // The rows build on each other and must keep their order. 'm' gives up the free blocks of both
    // heaps, and the 'g' after it brings back only the near one, which leaves 0:1. An empty heap
    // field means that the figure is measured after the loop.
    struct {
        const char *keys;
        std::string heap;       // ", Heap free/largest"
        const char *blocks;
    } cases[] = {
        {"h.", ", Heap " + std::to_string(near0) + "/" + std::to_string(near0), "Used blocks 1:0, Free blocks 1:1."},
        {"gh.", "", "Used blocks 1:0, Free blocks 1:1."},
        {"mh.", ", Heap 0/0", "Used blocks 1:0, Free blocks 0:0."},
        {"gh.", "", "Used blocks 1:0, Free blocks 0:1."},
    };
    uint32_t grown = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.keys);
        out.clear();
        // Each script ends in '.', which makes debugloop return.
        typekeys(c.keys);
        debugloop();
        EXPECT_NE(out.find("(debug)* Heap status:\n\n\tStack " + std::to_string(stack_avail())),
                  std::string::npos) << out;
        // The counts stay at the two allocations and one release made above, so minimising and
        // growing must not add to them.
        EXPECT_NE(out.find("\n\tAlloc calls 0:2:0, Free calls 0:1:0\n\t"), std::string::npos) << out;
        EXPECT_NE(out.find(c.blocks), std::string::npos) << out;
        if (!c.heap.empty()) {
            EXPECT_NE(out.find(c.heap), std::string::npos) << out;
        } else {
            grown = near_avail();
            EXPECT_GT(grown, near0) << "grown up to the stack";
            EXPECT_NE(out.find(", Heap " + std::to_string(grown) + "/"), std::string::npos) << out;
        }
    }
    EXPECT_EQ(out.find("error"), std::string::npos);
    freep(a);
}

TEST_F(Debug, HelpAndTheWayOut)
{
    typekeys("/?h?x<F1>z<Esc>");
    debugloop();
    EXPECT_NE(out.find("(debug)* Debug Commands:\n\n    'h' heap status\n    'd' heap dump\n"
                       " 'ln:n' list memory\n    'k' change list format\n    'm' minimize heap\n"
                       "    'g' grow heap\n\n(debug)*"), std::string::npos) << out;
    EXPECT_NE(out.find("(debug)*command help: h,d,l,k,m,g\n\n'h'\tDisplays current memory status:\n"
                       "\n\tHeap: near heap size, largest block.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(debug)*command help: h,d,l,k,m,g\n(debug)*\n(debug)*\n(debug)*"),
              std::string::npos) << "x after ? is no help; F1 and z are no commands\n" << out;
    // One prompt for each command read: '/', '?' with h, '?' with x, F1, z and Esc. The letter
    // after '?' belongs to the same command.
    EXPECT_EQ(count(out, "(debug)*"), 6u);
}

// An extended key arrives as 0 and its scan code; the scan code is no character typed,
// though F5's (0x3F) reads as '?', Alt-V's (0x2F) as '/' and Alt-C's (0x2E) as '.':
// each is one key that does nothing.
TEST_F(Debug, AnExtendedKeyIsNoCommand)
{
    typekeys("<F5><A-v><A-c><Esc>");
    debugloop();
    // Comparing the whole output catches any reaction: three ignored keys and Esc make four
    // prompts. Had Alt-C counted as '.', the loop would have ended after the third.
    EXPECT_EQ(out, "\n(debug)*\n(debug)*\n(debug)*\n(debug)*");
}
