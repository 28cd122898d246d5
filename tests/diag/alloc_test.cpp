// Tracked allocation: refusals, failures, the 0xFE fill and the counters.
#include "diag/alloc.h"
#include "diskio/errors.h"
#include "support/reset.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mem/memory_map.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Calls the far and huge allocators directly and checks what each call leaves behind: the pointer,
// the pending error in lasterr and the totals in alloccounts. SetUp resets the program before each
// fixture test, so the expected totals count only calls made within that test. freefilled walks
// the far heap itself to see what a release left in the free blocks. A code of -1 means that no
// error is pending.
struct Alloc : ::testing::Test {
    void SetUp() override
    {
        vxreset();
    }
};

// Every byte of every free block of the far heap.
bool freefilled(uint8_t byte)
{
    // The walk starts from a zeroed record and goes on while heap_walk reports HEAP_FINE. Used
    // blocks are passed over; one wrong byte in a free block ends it with false.
    heapwalk w{};
    int blocks = 0;
    while (heap_walk(&w) == HEAP_FINE) {
        if (!w.used) {
            // Splits the linear address into a segment and an offset of 0 to 15: 0x12345 becomes
            // 1234:0005.
            const uint8_t *p = mem_ptr((uint16_t)(w.addr >> 4), (uint16_t)(w.addr & 15));
            for (uint32_t i = 0; i < w.size; i++)
                if (mem_peek(mem_seg(p + i), mem_off(p + i)) != byte)
                    return false;
            blocks++;
        }
    }
    // A walk that met no free block gives false, so finding nothing to check does not pass for a
    // match.
    return blocks > 0;
}

TEST_F(Alloc, ZeroSizeIsRefusedWithCodeOnly)
{
    EXPECT_EQ(alloc(100, 0), nullptr);
    EXPECT_EQ(lasterr.code, 6);
    EXPECT_EQ(lasterr.message, nullptr);
    EXPECT_EQ(alloccounts[CNT_FARALLOC], 0);
    EXPECT_EQ(hugealloc(10, 0), nullptr);
    EXPECT_EQ(lasterr.code, 6);
    EXPECT_EQ(alloccounts[CNT_HUGEALLOC], 0);
}

TEST_F(Alloc, ProductBeyond16BitsGoesToFailureHandler)
{
    // 0x200 * 0x200 is 0x40000; cut to 16 bits it would be 0 and look like a zero-size request.
    EXPECT_EQ(alloc(0x200, 0x200), nullptr);
    EXPECT_EQ(lasterr.code, 9);
    EXPECT_EQ(lasterr.message, nullptr);
    EXPECT_TRUE(lasterr.hasdetail2);
    char want[DETAILLEN];
    snprintf(want, sizeof want, "memavail: %lu", (unsigned long)near_avail());
    EXPECT_STREQ(lasterr.detail2, want);
    EXPECT_EQ(alloccounts[CNT_FARALLOC], 1);      // counted after a failure too
}

TEST_F(Alloc, OutOfMemoryGoesToFailureHandler)
{
    bios_reset(25, 64);
    // 1 * 0xFFFF still fits 16 bits, so this refusal comes from the memory and not from the
    // product.
    EXPECT_EQ(alloc(1, 0xFFFF), nullptr);          // 64 KB cannot fit in 64 KB of RAM
    EXPECT_EQ(lasterr.code, 9);
    // Static, so that the lambda below can count without a capture.
    static int calls;
    calls = 0;
    allocfail = [] { calls++; };
    EXPECT_EQ(alloc(2, 0x8000), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST_F(Alloc, BlocksAreZeroedAndReleasesFillFree)
{
    void *keep = alloc(1, 16);                     // the heap is not left empty
    auto *p = (uint8_t *)alloc(4, 100);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(p[i], 0);
    // The block is dirtied so that the zeros checked later cannot be left over from the first
    // zeroing.
    memset(p, 0x55, 400);
    freep(p);
    EXPECT_EQ(lasterr.code, -1);
    EXPECT_TRUE(freefilled(0xFE));
    // a new block is zero again
    p = (uint8_t *)alloc(1, 400);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(p[i], 0);
    freep(p);
    EXPECT_EQ(lasterr.code, -1);
    EXPECT_EQ(alloccounts[CNT_FARALLOC], 3);
    EXPECT_EQ(alloccounts[CNT_FARFREE], 2);
    // releasing the last block leaves an empty heap: no alarm
    freep(keep);
    EXPECT_EQ(lasterr.code, -1);
    EXPECT_TRUE(freefilled(0xFE));
}

TEST_F(Alloc, FreeNullLeavesCodeAndNoCount)
{
    freep(nullptr);
    EXPECT_EQ(lasterr.code, 7);
    EXPECT_EQ(lasterr.message, nullptr);
    EXPECT_EQ(alloccounts[CNT_FARFREE], 0);
    noerror();
    hugefree(nullptr);
    EXPECT_EQ(lasterr.code, 7);
    EXPECT_EQ(alloccounts[CNT_HUGEFREE], 0);
}

TEST_F(Alloc, RenewReplacesAndTakesNull)
{
    void *a = renew(nullptr, 512);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(lasterr.code, -1);                   // no "free NULL" for the first one
    void *b = renew(a, 1024);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(alloccounts[CNT_FARALLOC], 2);
    EXPECT_EQ(alloccounts[CNT_FARFREE], 1);
    freep(b);
}

TEST_F(Alloc, HugeBlocksAndCounters)
{
    auto *h = (uint8_t *)hugealloc(200000, 2);     // beyond 64 KB and the 640 KB arena too
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[399999], 0);
    hugefree(h);
    // The product is 2^35; cut to 32 bits it would be 0.
    EXPECT_EQ(hugealloc(0x80000000u, 16), nullptr);   // beyond 32 bits
    EXPECT_EQ(lasterr.code, 9);
    EXPECT_EQ(alloccounts[CNT_HUGEALLOC], 2);
    EXPECT_EQ(alloccounts[CNT_HUGEFREE], 1);
    EXPECT_EQ(alloccounts[CNT_NEARALLOC], 0);
    EXPECT_EQ(alloccounts[CNT_NEARFREE], 0);
}

TEST_F(Alloc, DamagedHeapIsReportedAfterRelease)
{
    auto *a = (uint8_t *)alloc(1, 64);
    auto *b = (uint8_t *)alloc(1, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // runs over b's block header (past the sanitizer build's guard, which would stop it)
    ASAN_UNPOISON_MEMORY_REGION(a + 64, 64);
    memset(a, 0xAA, 64 + 64);
    freep(b);
    EXPECT_EQ(lasterr.code, 8);
    EXPECT_STREQ(lasterr.message, "Alloc failure");
    EXPECT_STREQ(lasterr.label, "alloc");
    EXPECT_STREQ(lasterr.name, "freep");
    EXPECT_TRUE(lasterr.hasdetail);
    EXPECT_STRNE(lasterr.detail, "heap is fine");
    // The release counts even though the heap was found damaged.
    EXPECT_EQ(alloccounts[CNT_FARFREE], 1);
}

TEST(HeapText, Table)
{
    const char *want[] = {"heap is fine", "empty heap", "bad start of heap",
                          "bad node in heap", "end of heap", "bad pointer to heap", "bad heap"};
    for (int i = 0; i < 7; i++)
        EXPECT_STREQ(heaptext(i), want[i]);
    // -1 and 7 lie just outside the table and give the same text as its last entry, 6.
    EXPECT_STREQ(heaptext(-1), "bad heap");
    EXPECT_STREQ(heaptext(7), "bad heap");
}

} // namespace
