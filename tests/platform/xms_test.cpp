// Extended memory through the XMS-style service: blocks by handle, moves to and from
// conventional memory and between blocks, and each way a call is refused.
#include "dosfixture.h"
#include "platform/memory.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

uint32_t farof(const void *p) { return (uint32_t)mem_seg(p) << 16 | mem_off(p); }

struct Xms : cleandos {};

TEST_F(Xms, BlocksAndMovesRoundTrip) {
    uint32_t largest, free;
    xms_query(&largest, &free);
    EXPECT_EQ(free, XMS_DEFAULTKB);
    uint16_t a, b;
    ASSERT_EQ(xms_alloc(8192, &a), XMS_OK);              // 8 MiB: more than the map holds
    ASSERT_EQ(xms_alloc(4, &b), XMS_OK);
    EXPECT_NE(a, b);
    xms_query(&largest, &free);
    EXPECT_EQ(free, XMS_DEFAULTKB - 8196);
    auto *conv = static_cast<uint8_t *>(heap_alloc(4096));
    ASSERT_NE(conv, nullptr);
    std::string text = vxpattern(4096, 5);
    std::memcpy(conv, text.data(), 4096);
    // to the far end of a, from there to b, and back to conventional memory
    xmsmove out{4096, 0, farof(conv), a, 8192u * 1024 - 4096};
    ASSERT_EQ(xms_move(&out), XMS_OK);
    xmsmove across{4096, a, 8192u * 1024 - 4096, b, 0};
    ASSERT_EQ(xms_move(&across), XMS_OK);
    std::memset(conv, 0, 4096);
    xmsmove back{4096, b, 0, 0, farof(conv)};
    ASSERT_EQ(xms_move(&back), XMS_OK);
    EXPECT_TRUE(std::string((char *)conv, 4096) == text);
    // a block grown keeps its bytes and reads zeros past them
    ASSERT_EQ(xms_realloc(b, 8), XMS_OK);
    uint32_t kb;
    ASSERT_EQ(xms_size(b, &kb), XMS_OK);
    EXPECT_EQ(kb, 8u);
    xmsmove whole{8192, b, 0, 0, farof(conv)};
    heap_free(conv);
    conv = static_cast<uint8_t *>(heap_alloc(8192));
    whole.dstoff = farof(conv);
    ASSERT_EQ(xms_move(&whole), XMS_OK);
    EXPECT_TRUE(std::string((char *)conv, 4096) == text);
    EXPECT_EQ(std::string((char *)conv + 4096, 4096), std::string(4096, '\0'));
    heap_free(conv);
    EXPECT_EQ(xms_free(a), XMS_OK);
    EXPECT_EQ(xms_free(b), XMS_OK);
    xms_query(&largest, &free);
    EXPECT_EQ(free, XMS_DEFAULTKB);
}

TEST_F(Xms, RefusedCalls) {
    uint16_t h, spare;
    ASSERT_EQ(xms_alloc(1, &h), XMS_OK);
    ASSERT_EQ(xms_alloc(1, &spare), XMS_OK);
    ASSERT_EQ(xms_free(spare), XMS_OK);
    void *conv = heap_alloc(16);
    // what, the move: the code
    struct row { const char *what; xmsmove m; int code; };
    const row rows[] = {
        {"an odd length", {3, 0, 0, h, 0}, XMS_BADLEN},
        {"a freed source", {2, spare, 0, 0, 0}, XMS_BADSRCH},
        {"no such destination", {2, 0, 0, XMS_HANDLES + 1, 0}, XMS_BADDSTH},
        {"past the block's end", {4, h, 1022, 0, 0}, XMS_BADSRCOFF},
        {"into it past its end", {2, 0, 0, h, 1024}, XMS_BADDSTOFF},
        {"past the map's end", {48, h, 0, 0, 0xFFFFu << 16 | 0xFFF0}, XMS_BADDSTOFF},
        {"the block's last bytes", {2, h, 1022, 0, farof(conv)}, XMS_OK},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(xms_move(&r.m), r.code);
    }
    heap_free(conv);
    uint16_t big;
    EXPECT_EQ(xms_alloc(XMS_DEFAULTKB, &big), XMS_NOMEM);   // one KiB is taken
    EXPECT_EQ(xms_realloc(h, XMS_DEFAULTKB + 1), XMS_NOMEM);
    EXPECT_EQ(xms_free(spare), XMS_BADHANDLE);
    for (uint16_t n = 1; n < XMS_HANDLES; n++) ASSERT_EQ(xms_alloc(0, &spare), XMS_OK) << n;
    EXPECT_EQ(xms_alloc(0, &spare), XMS_NOHANDLE);
}

}  // namespace
