// Extended memory above the 1 MiB map, served as an XMS driver serves it: blocks by
// handle, sized in KiB, and moves between a block and conventional memory (or another
// block). The program never holds a pointer into a block, so what it sees stays the
// real-mode machine; the blocks come from the host, their pages only as they are used.
#include "platform/memory.h"
#include "platform/mem/memory_map.h"

#include <cstdlib>
#include <cstring>

namespace {

struct xmsblock {
    uint8_t *data = nullptr;       // null: the handle is free
    uint32_t kb = 0;
};

struct xmsstate {
    uint32_t limitkb = XMS_DEFAULTKB;
    uint32_t usedkb = 0;
    xmsblock blocks[XMS_HANDLES + 1];   // handle 0 stands for conventional memory
};
xmsstate xms;

xmsblock *block(uint16_t h) {
    if (h == 0 || h > XMS_HANDLES || !xms.blocks[h].data) return nullptr;
    return &xms.blocks[h];
}

// The bytes [off, off + len) of one side of a move: a block's, or the map's when the
// handle is 0 (off is then segment << 16 | offset). nullptr when they leave it.
uint8_t *side(uint16_t h, uint32_t off, uint32_t len) {
    if (h == 0) {
        uint32_t linear = (off >> 16) * 16 + (off & 0xFFFF);
        if (linear > MEM_SIZE || len > MEM_SIZE - linear) return nullptr;
        return mem_ptr(0, 0) + linear;
    }
    xmsblock *b = block(h);
    uint64_t size = (uint64_t)b->kb * 1024;
    if (off > size || len > size - off) return nullptr;
    return b->data + off;
}

}  // namespace

void xms_reset(uint32_t kb) {
    for (xmsblock &b : xms.blocks) std::free(b.data);
    xms = xmsstate{};
    xms.limitkb = kb;
}

void xms_query(uint32_t *largestkb, uint32_t *freekb) {
    uint32_t left = xms.limitkb - xms.usedkb;  // one arena without holes: all of it is one block
    if (largestkb) *largestkb = left;
    if (freekb) *freekb = left;
}

int xms_alloc(uint32_t kb, uint16_t *handle) {
    *handle = 0;
    uint16_t h = 1;
    while (h <= XMS_HANDLES && xms.blocks[h].data) h++;
    if (h > XMS_HANDLES) return XMS_NOHANDLE;
    if (kb > xms.limitkb - xms.usedkb) return XMS_NOMEM;
    // calloc of a large block maps zero pages that cost memory only once written.
    uint8_t *p = static_cast<uint8_t *>(std::calloc(kb ? kb : 1, 1024));
    if (!p) return XMS_NOMEM;
    xms.blocks[h] = xmsblock{p, kb};
    xms.usedkb += kb;
    *handle = h;
    return XMS_OK;
}

int xms_free(uint16_t handle) {
    xmsblock *b = block(handle);
    if (!b) return XMS_BADHANDLE;
    std::free(b->data);
    xms.usedkb -= b->kb;
    *b = xmsblock{};
    return XMS_OK;
}

int xms_realloc(uint16_t handle, uint32_t kb) {
    xmsblock *b = block(handle);
    if (!b) return XMS_BADHANDLE;
    if (kb > b->kb && kb - b->kb > xms.limitkb - xms.usedkb) return XMS_NOMEM;
    auto *p = static_cast<uint8_t *>(std::realloc(b->data, (size_t)(kb ? kb : 1) * 1024));
    if (!p) return XMS_NOMEM;
    if (kb > b->kb) std::memset(p + (size_t)b->kb * 1024, 0, (size_t)(kb - b->kb) * 1024);
    xms.usedkb = xms.usedkb - b->kb + kb;
    *b = xmsblock{p, kb};
    return XMS_OK;
}

int xms_size(uint16_t handle, uint32_t *kb) {
    xmsblock *b = block(handle);
    if (!b) return XMS_BADHANDLE;
    *kb = b->kb;
    return XMS_OK;
}

int xms_move(const xmsmove *m) {
    if (m->length & 1) return XMS_BADLEN;
    if (m->srch && !block(m->srch)) return XMS_BADSRCH;
    if (m->dsth && !block(m->dsth)) return XMS_BADDSTH;
    uint8_t *src = side(m->srch, m->srcoff, m->length);
    if (!src) return XMS_BADSRCOFF;
    uint8_t *dst = side(m->dsth, m->dstoff, m->length);
    if (!dst) return XMS_BADDSTOFF;
    std::memmove(dst, src, m->length);
    return XMS_OK;
}
