// The memory map and the far heap: first fit, merging, the walk, filling free blocks,
// damaged blocks found by the check, and huge blocks.
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mem/memory_map.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// A byte read through the map, which may read free memory and headers.
uint8_t peek(const uint8_t *p) { return mem_peek(mem_seg(p), mem_off(p)); }

// Damage on purpose: a byte changed past the sanitizer's guard of the heap's own bytes.
void scribble(uint8_t *p, uint8_t x) {
    // In the sanitizer build the heap's headers and free bytes are poisoned, so a plain write from
    // the test would abort it. The XOR with a nonzero x changes the byte whatever it held: 0xFE
    // with 0x44 becomes 0xBA.
    ASAN_UNPOISON_MEMORY_REGION(p, 1);
    *p ^= x;
}

struct Heap : vxmachine {
    // Collects the blocks heap_walk reports in address order. It starts from an all-zero entry and
    // hands each result back in to reach the next one, until the status is no longer HEAP_FINE.
    // That last status goes to end: HEAP_END after a whole walk, otherwise HEAP_EMPTY or the
    // damage found. It is static so that a lambda without captures can call it.
    static std::vector<heapwalk> walk(int *end = nullptr) {
        std::vector<heapwalk> v;
        heapwalk w{0, 0, 0};
        int st;
        while ((st = heap_walk(&w)) == HEAP_FINE) v.push_back(w);
        if (end) *end = st;
        return v;
    }
};

TEST_F(Heap, BlocksAreZeroedParagraphsOfTheMap) {
    EXPECT_EQ(heap_check(), HEAP_EMPTY) << "nothing taken yet";
    uint32_t before = heap_avail();
    auto *p = static_cast<uint8_t *>(heap_alloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(mem_inmap(p));
    EXPECT_EQ(mem_off(p), 0) << "a block starts on a paragraph";
    EXPECT_EQ(mem_ptr(mem_seg(p), 0), p);
    for (int i = 0; i < 100; i++) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(heap_check(), HEAP_FINE);
    // The 100 bytes are rounded up to seven paragraphs, 112 bytes, and the block costs a 16-byte
    // header besides. A change to the header size or the rounding shows here first.
    EXPECT_EQ(heap_avail(), before - 112 - 16);
    std::memset(p, 0x55, 100);
    heap_free(p);
    auto *q = static_cast<uint8_t *>(heap_alloc(100));
    EXPECT_EQ(q, p);
    EXPECT_EQ(q[50], 0) << "zero-filled again";
    heap_free(q);
    EXPECT_EQ(heap_check(), HEAP_EMPTY);
    EXPECT_EQ(heap_avail(), before) << "free neighbours merge back into one block";
}

TEST_F(Heap, FirstFitAndTheWalk) {
    void *a = heap_alloc(1000), *b = heap_alloc(32), *c = heap_alloc(5000);
    // This leaves a hole of 1008 bytes, 1000 rounded up to paragraphs, in front of b. The free
    // rest of the arena behind c would fit 40 bytes too, so getting a's address back shows that
    // the search starts at the low end.
    heap_free(a);
    void *d = heap_alloc(40);
    EXPECT_EQ(d, a) << "the first free block that fits";
    int end;
    auto v = walk(&end);
    EXPECT_EQ(end, HEAP_END);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].addr, mem_linear(d));
    EXPECT_EQ(v[0].size, 40u);
    EXPECT_EQ(v[0].used, 1);
    EXPECT_EQ(v[1].used, 0);                        // what is left of a
    // A used block reports the size asked for, a free one its whole paragraphs. The hole of 1008
    // bytes loses 48 for the 40 bytes asked and 16 for the new header, which leaves 944.
    EXPECT_EQ(v[1].size, 1008u - 48 - 16);
    EXPECT_EQ(v[2].addr, mem_linear(b));
    EXPECT_EQ(v[3].addr, mem_linear(c));
    EXPECT_EQ(v[3].size, 5000u);
    EXPECT_EQ(v[4].used, 0);
    EXPECT_EQ(heap_largest(), v[4].size);
    // An address inside b, one paragraph past its start. The walk accepts only an entry that names
    // a real block, so a caller can't go on from an arbitrary paragraph.
    heapwalk bogus{mem_linear(b) + 16, 0, 0};
    EXPECT_EQ(heap_walk(&bogus), HEAP_BADPTR);
}

TEST_F(Heap, FillFreeWritesOnlyFreeBlocks) {
    auto *a = static_cast<uint8_t *>(heap_alloc(64));
    auto *b = static_cast<uint8_t *>(heap_alloc(64));
    std::memset(b, 0x11, 64);
    heap_free(a);
    EXPECT_EQ(heap_fillfree(0xFE), HEAP_FINE);
    for (int i = 0; i < 64; i++) ASSERT_EQ(peek(a + i), 0xFE) << i;
    for (int i = 0; i < 64; i++) ASSERT_EQ(b[i], 0x11) << i;
    // Behind b's 64 bytes comes the 16-byte header of the next block, so this is the first data
    // byte of the free rest. It has to be read with peek, because free memory is poisoned in the
    // sanitizer build.
    EXPECT_EQ(peek(b + 64 + 16), 0xFE) << "the free rest of the arena too";
    EXPECT_EQ(heap_check(), HEAP_FINE) << "filling keeps the headers";
    heap_free(b);
    EXPECT_EQ(heap_fillfree(0xFE), HEAP_EMPTY);
}

// A fill writes only what may have changed since the last one; whatever was given back,
// merged or taken from DOS again in between, all free memory holds the byte afterwards.
TEST_F(Heap, EveryFillLeavesAllFreeMemoryFilled) {
    auto filled = [](uint8_t byte) {
        // Each linear address is split into a segment (address / 16) and an offset of 0 to 15, so
        // 0x12345 is read as 1234:0005. Blocks in use are skipped by the inner loop's condition.
        for (const heapwalk &w : walk())
            for (uint32_t i = 0; !w.used && i < w.size; i++)
                if (mem_peek((uint16_t)((w.addr + i) >> 4), (uint16_t)((w.addr + i) & 15)) != byte) return false;
        return true;
    };
    std::vector<uint8_t *> held;
    uint32_t seed = 7;
    // A linear congruential generator with a fixed seed, so that a failing step number leads to
    // the same state on the next run. The low eight bits are dropped because they repeat after
    // short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int step = 0; step < 300; step++) {
        SCOPED_TRACE(step);
        // Values 0 to 3 allocate and 4 to 7 release, and with nothing held the step allocates in
        // any case. Only 0 asks for up to 20000 bytes; the others stay within 300, which leaves
        // many small holes to merge. An allocation that fails is simply skipped.
        uint32_t what = next() % 8;
        if (what < 4 || held.empty()) {
            uint32_t size = 1 + next() % (what == 0 ? 20000 : 300);
            if (auto *p = static_cast<uint8_t *>(heap_alloc(size))) {
                std::memset(p, 0x33, size);
                held.push_back(p);
            }
            continue;
        }
        size_t at = next() % held.size();
        heap_free(held[at]);
        held.erase(held.begin() + (long)at);
        if (what == 7 && heap_min() == 0 && !walk().empty()) {
            // The free end goes back to DOS, which writes there before the heap takes it again.
            const heapwalk last = walk().back();
            // If the last block is in use, its reported size is rounded up to paragraphs, so 100
            // bytes end at 112. The slack belongs to the block, and the damage must start behind
            // it.
            uint8_t *end = vx_mem + last.addr + (last.used ? (last.size + 15) / 16 * 16 : 0);
            for (uint8_t *p = end; p < vx_mem + vx_convtop; p++) scribble(p, 0x44);
        }
        // About one fill in sixteen uses the other byte. Memory that hasn't changed since the last
        // fill then still needs writing, so a fill can't skip it just because it was filled
        // before.
        uint8_t byte = next() % 16 ? 0xFE : 0xA5;
        heap_fillfree(byte);
        ASSERT_TRUE(filled(byte));
    }
}

TEST_F(Heap, DamagedBlocksAreFound) {
    // The offsets count from the first block's data, and each one hits a header: 64 is the second
    // block's, -16 the first block's own, and 64 + 16 + 64 = 144 that of the free block behind the
    // second.
    struct { const char *what; int offset; int status; } cases[] = {
        {"write past the end of the first block", 64, HEAP_BADNODE},
        {"write before the first block", -16, HEAP_BADSTART},
        {"write past the end of the second block", 64 + 16 + 64, HEAP_BADNODE},
    };
    for (auto &c : cases) {
        // The damage from the previous case would stay in the heap, so each case starts with a
        // fresh one.
        bios_reset(25, 640);
        auto *a = static_cast<uint8_t *>(heap_alloc(64));
        auto *b = static_cast<uint8_t *>(heap_alloc(64));
        ASSERT_EQ(b, a + 80);
        scribble(a + c.offset, 0x5A);
        EXPECT_EQ(heap_check(), c.status) << c.what;
        EXPECT_EQ(heap_fillfree(0xFE), c.status) << c.what;
        int end;
        walk(&end);
        EXPECT_EQ(end, c.status) << c.what;
    }
    // a damaged heap gives no more blocks, and a release of a stray pointer is ignored
    EXPECT_EQ(heap_alloc(5000), nullptr);
    bios_reset(25, 640);
    auto *a = static_cast<uint8_t *>(heap_alloc(64));
    // Three kinds of stray pointer: one off a paragraph boundary, one on a paragraph where no
    // block starts, and one outside the memory map. The check must then say HEAP_FINE and not
    // HEAP_EMPTY, which shows that a is still in use.
    heap_free(a + 1);
    heap_free(mem_ptr(0x9000, 0));
    int x = 0;
    heap_free(&x);
    EXPECT_EQ(heap_check(), HEAP_FINE);
    heap_free(a);
    heap_free(a);                                    // twice: the second does nothing
    EXPECT_EQ(heap_check(), HEAP_EMPTY);
}

TEST_F(Heap, SmallMemoryRunsOut) {
    bios_reset(25, 64);
    uint32_t avail = heap_avail();
    EXPECT_LT(avail, 64u * 1024);
    EXPECT_GT(avail, 32u * 1024);
    EXPECT_EQ(heap_alloc(avail + 1), nullptr);
    // The available size already leaves out the header of the free block, so exactly that many
    // bytes can be taken. One byte more was refused just above.
    void *p = heap_alloc(avail);
    EXPECT_NE(p, nullptr) << "the whole arena in one block";
    EXPECT_EQ(heap_alloc(1), nullptr);
    EXPECT_EQ(heap_alloc(0), nullptr);
}

TEST_F(Heap, MapReadsZeroOutsideMemory) {
    bios_reset(25, 64);
    auto *p = static_cast<uint8_t *>(heap_alloc(16));  // below 64 KB: conventional memory
    ASSERT_NE(p, nullptr);
    *p = 7;
    EXPECT_EQ(mem_peek(mem_seg(p), mem_off(p)), 7);
    *mem_ptr(0x2000, 0) = 9;                         // above it: nothing there
    // Segment 0x2000 is linear 0x20000, or 128 KB, above the 64 KB of this machine. mem_ptr still
    // gives a pointer that can be written through, but the read has to come back as zero.
    EXPECT_EQ(mem_peek(0x2000, 0), 0);
    EXPECT_EQ(mem_peek(0xB800, 0), ' ') << "video memory";
    EXPECT_EQ(mem_peek(0xF000, 0xFFF0), 0);
    // 0xFFFF0 + 0xFFFF = 0x10FFEF: addresses run on past 1 MB and don't wrap to the bottom.
    EXPECT_EQ(mem_linear(mem_ptr(0xFFFF, 0xFFFF)), 0x10FFEFu);
}

TEST_F(Heap, MinimiseGivesTheEndBackAndRequestsTakeItAgain) {
    void *a = heap_alloc(100), *b = heap_alloc(100);
    heap_free(b);
    uint32_t before = heap_avail();
    ASSERT_EQ(heap_min(), 0);
    EXPECT_EQ(heap_avail(), 0u) << "the free end went back to DOS";
    int end;
    EXPECT_EQ(walk(&end).size(), 1u);
    EXPECT_EQ(end, HEAP_END);
    void *c = heap_alloc(5000);
    ASSERT_NE(c, nullptr) << "a request grows the heap again";
    EXPECT_EQ(heap_check(), HEAP_FINE);
    heap_free(c);
    // The 5000 bytes are rounded up to 5008, and the free block that is left holds just those. Had
    // the heap grown by all it could get, far more would be free here.
    EXPECT_EQ(heap_avail(), 5008u) << "only what the request needed came back";
    EXPECT_NE(heap_alloc(before - 16), nullptr) << "and all of it when asked";
    heap_free(a);
    // A damaged heap is neither shrunk nor grown.
    bios_reset(25, 640);
    auto *d = static_cast<uint8_t *>(heap_alloc(64));
    scribble(d + 64, 1);
    EXPECT_EQ(heap_min(), -1);
}

TEST_F(Heap, NearHeapBelowTheStack) {
    uint32_t first = near_avail(), stack = stack_avail();
    EXPECT_GT(first, 0u);
    EXPECT_EQ(near_largest(), first);
    heapwalk w{0, 0, 0};
    ASSERT_EQ(near_walk(&w), HEAP_FINE);
    EXPECT_EQ(w.used, 0);
    EXPECT_EQ(near_walk(&w), HEAP_END);
    ASSERT_EQ(near_grow(), 0);
    uint32_t grown = near_avail();
    EXPECT_GT(grown, first);
    // The heap has just been grown, so this request can only succeed by going into the stack's
    // space. It must fail, and the stack's free size is compared again further down.
    void *p = near_alloc(grown + 1);
    EXPECT_EQ(p, nullptr) << "no further than the stack";
    p = near_alloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(mem_linear(p), 0x1000u) << "in the program's data segment, below the far heap";
    EXPECT_EQ(stack_avail(), stack);
    ASSERT_EQ(near_min(), 0);
    // Shrinking works around p, which is still in use: just the free memory goes back. Only after
    // p is released can a second near_min leave the heap empty.
    EXPECT_EQ(near_avail(), 0u);
    near_free(p);
    ASSERT_EQ(near_min(), 0);
    w = heapwalk{0, 0, 0};
    EXPECT_EQ(near_walk(&w), HEAP_EMPTY) << "all of it given back";
    EXPECT_NE(near_alloc(10), nullptr) << "and taken again on request";
}

// In the sanitizer build every byte outside the blocks in use is poisoned: a stray write
// stops the program where it happens, not at the next check.
TEST(HeapGuard, AWriteOutsideABlockStopsAtOnce) {
    if (!MEM_GUARDED) GTEST_SKIP() << "only the sanitizer build guards the heap";
    // EXPECT_DEATH runs each of these in a child process, so neither the allocations nor the
    // damage reach the test itself. The volatile pointers keep the compiler from dropping a store
    // or load whose result nobody uses.
    struct { const char *what; void (*write)(); } cases[] = {
        {"past the end into the next header", [] {
             auto *a = static_cast<volatile uint8_t *>(heap_alloc(64));
             heap_alloc(64);
             a[64] = 1;
         }},
        {"into the slack after the size asked for", [] {
             auto *a = static_cast<volatile uint8_t *>(heap_alloc(61));
             a[61] = 1;
         }},
        {"before the first block", [] {
             auto *a = static_cast<volatile uint8_t *>(heap_alloc(16));
             a[-1] = 1;
         }},
        {"into a released block", [] {
             auto *a = static_cast<volatile uint8_t *>(heap_alloc(64));
             heap_free((void *)a);
             a[0] = 1;
         }},
        {"a read of the free rest of the arena", [] {
             auto *a = static_cast<volatile uint8_t *>(heap_alloc(64));
             if (a[200] == 0x33) std::abort();
         }},
        {"past a near-heap block", [] {
             auto *a = static_cast<volatile uint8_t *>(near_alloc(32));
             a[32] = 1;
         }},
        {"4096 bytes into a 512-byte block", [] {
             auto *a = static_cast<uint8_t *>(heap_alloc(512));
             heap_alloc(512);
             std::memset(a, 0, 4096);
         }},
    };
    for (auto &c : cases) {
        bios_reset(25, 640);
        EXPECT_DEATH(c.write(), "use-after-poison") << c.what;
    }
    // Within the size asked for all is well, and a block taken again is open again.
    bios_reset(25, 640);
    auto *a = static_cast<uint8_t *>(heap_alloc(61));
    std::memset(a, 0x44, 61);
    heap_free(a);
    // This block covers the bytes just released and more: 200 bytes over a former 61. Writing all
    // of it shows that the old block's slack and the header behind it have been opened too.
    a = static_cast<uint8_t *>(heap_alloc(200));
    std::memset(a, 0x44, 200);
    EXPECT_EQ(heap_check(), HEAP_FINE);
}

TEST_F(Heap, HugeBlocksComeFromTheHostAndAreCounted) {
    uint32_t n = huge_count();
    // 3 MB can't lie in the real-mode address space, so this block comes from outside the map. Its
    // last byte is read to show that it is zeroed to the end.
    auto *h = static_cast<uint8_t *>(huge_alloc(3u << 20));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(mem_inmap(h));
    EXPECT_EQ(h[(3u << 20) - 1], 0);
    EXPECT_EQ(huge_count(), n + 1);
    huge_free(h);
    huge_free(nullptr);
    EXPECT_EQ(huge_count(), n);
}

}  // namespace
