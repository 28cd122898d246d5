// The far heap in conventional memory: paragraph-aligned blocks, each behind a 16-byte
// header that also records the size of the block before it, first fit, neighbours merged
// on release. A write past the end of a block lands in the next header, which the check
// and the walk then report.
#include "platform/memory.h"
#include "platform/mem/memory_map.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint16_t MAGIC = 0x4856;

struct hdr {
    uint16_t magic;
    uint8_t used;
    uint8_t sum;          // check byte over the rest of the header
    uint32_t paras;       // length of the block with its header, in paragraphs
    uint32_t prevparas;   // length of the block before it (0 for the first)
    uint32_t size;        // bytes asked for (used blocks)
};
static_assert(sizeof(hdr) == 16);

struct {
    uint32_t start = 0, end = 0;   // linear, paragraph aligned
} H;

uint8_t checkbyte(const hdr &h) {
    uint8_t s = (uint8_t)(0xA5 ^ h.used);
    auto fold = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) s = (uint8_t)(s * 31 + ((v >> (8 * i)) & 0xFF));
    };
    fold(h.paras); fold(h.prevparas); fold(h.size);
    return s;
}

hdr get(uint32_t a) { hdr h; std::memcpy(&h, vx_mem + a, sizeof h); return h; }

void put(uint32_t a, hdr h) {
    h.magic = MAGIC;
    h.sum = checkbyte(h);
    std::memcpy(vx_mem + a, &h, sizeof h);
}

// A header that is whole and fits the arena.
bool sound(uint32_t a, const hdr &h) {
    if (h.magic != MAGIC || h.sum != checkbyte(h) || h.used > 1) return false;
    if (h.paras < 1 || h.paras > (H.end - a) / 16) return false;
    if (h.used && h.size > (h.paras - 1) * 16) return false;
    return true;
}

bool isblock(uint32_t a) {
    return a >= H.start && a < H.end && (a & 15) == 0 && sound(a, get(a));
}

// Address of a used block's header from a data pointer, or 0.
uint32_t blockof(const void *p) {
    if (!mem_inmap(p)) return 0;
    uint32_t d = mem_linear(p);
    if (d < H.start + 16 || (d & 15) != 0) return 0;
    uint32_t a = d - 16;
    if (!isblock(a) || !get(a).used) return 0;
    // the block must be reachable from its neighbour's record too
    hdr h = get(a);
    uint32_t next = a + h.paras * 16;
    if (next < H.end && (!isblock(next) || get(next).prevparas != h.paras)) return 0;
    return a;
}

void setprev(uint32_t next, uint32_t paras) {
    if (next >= H.end || !isblock(next)) return;
    hdr n = get(next);
    n.prevparas = paras;
    put(next, n);
}

}  // namespace

void heap_reset(uint32_t start, uint32_t end) {
    H.start = (start + 15) & ~15u;
    H.end = end & ~15u;
    if (H.end < H.start + 32) { H.end = H.start; return; }
    put(H.start, hdr{0, 0, 0, (H.end - H.start) / 16, 0, 0});
}

void *heap_alloc(uint32_t size) {
    if (size == 0 || H.end <= H.start || size > H.end - H.start - 16) return nullptr;
    uint32_t need = (size + 15) / 16 + 1;
    for (uint32_t a = H.start; a < H.end;) {
        if (!isblock(a)) return nullptr;          // damaged: take nothing from it
        hdr h = get(a);
        if (!h.used && h.paras >= need) {
            if (h.paras - need >= 2) {
                uint32_t rest = a + need * 16;
                put(rest, hdr{0, 0, 0, h.paras - need, need, 0});
                setprev(rest + (h.paras - need) * 16, h.paras - need);
                h.paras = need;
            }
            h.used = 1;
            h.size = size;
            put(a, h);
            std::memset(vx_mem + a + 16, 0, (h.paras - 1) * 16);
            return vx_mem + a + 16;
        }
        a += h.paras * 16;
    }
    return nullptr;
}

void heap_free(void *p) {
    uint32_t a = p ? blockof(p) : 0;
    if (!a) return;
    hdr h = get(a);
    h.used = 0;
    h.size = 0;
    uint32_t next = a + h.paras * 16;
    if (next < H.end && isblock(next) && !get(next).used) {
        h.paras += get(next).paras;
        std::memset(vx_mem + next, 0, 16);
    }
    if (h.prevparas && a >= H.start + h.prevparas * 16) {
        uint32_t pa = a - h.prevparas * 16;
        if (isblock(pa) && !get(pa).used && get(pa).paras == h.prevparas) {
            hdr ph = get(pa);
            ph.paras += h.paras;
            std::memset(vx_mem + a, 0, 16);       // the merged header is gone
            a = pa;
            h = ph;
        }
    }
    put(a, h);
    setprev(a + h.paras * 16, h.paras);
}

int heap_check() {
    if (H.end <= H.start) return HEAP_EMPTY;
    uint32_t a = H.start, prev = 0;
    bool anyused = false, prevfree = false;
    while (a < H.end) {
        hdr h = get(a);
        if (!sound(a, h)) return a == H.start ? HEAP_BADSTART : HEAP_BADNODE;
        if (h.prevparas != prev) return HEAP_BADNODE;
        if (!h.used && prevfree) return HEAP_BAD;   // free neighbours are always merged
        anyused |= h.used != 0;
        prevfree = !h.used;
        prev = h.paras;
        a += h.paras * 16;
    }
    if (a != H.end) return HEAP_BAD;
    return anyused ? HEAP_FINE : HEAP_EMPTY;
}

int heap_fillfree(uint8_t byte) {
    int st = heap_check();
    if (st != HEAP_FINE && st != HEAP_EMPTY) return st;
    for (uint32_t a = H.start; a < H.end;) {
        hdr h = get(a);
        if (!h.used) std::memset(vx_mem + a + 16, byte, (h.paras - 1) * 16);
        a += h.paras * 16;
    }
    return st;
}

static void freestats(uint32_t *total, uint32_t *largest) {
    *total = *largest = 0;
    for (uint32_t a = H.start; a < H.end;) {
        if (!isblock(a)) return;
        hdr h = get(a);
        if (!h.used) {
            uint32_t n = (h.paras - 1) * 16;
            *total += n;
            if (n > *largest) *largest = n;
        }
        a += h.paras * 16;
    }
}

uint32_t heap_avail() { uint32_t t, l; freestats(&t, &l); return t; }
uint32_t heap_largest() { uint32_t t, l; freestats(&t, &l); return l; }

// The near heap is notional: the program takes nothing from it.
uint32_t near_avail() { return 0x4000; }

int heap_walk(heapwalk *w) {
    if (H.end <= H.start) return HEAP_EMPTY;
    uint32_t a;
    if (w->addr == 0) {
        a = H.start;
        if (!isblock(a)) return HEAP_BADSTART;
    } else {
        if (w->addr < H.start + 16 || w->addr > H.end || !isblock(w->addr - 16)) return HEAP_BADPTR;
        hdr cur = get(w->addr - 16);
        a = w->addr - 16 + cur.paras * 16;
        if (a >= H.end) return HEAP_END;
        if (!isblock(a) || get(a).prevparas != cur.paras) return HEAP_BADNODE;
    }
    hdr h = get(a);
    w->addr = a + 16;
    w->used = h.used;
    w->size = h.used ? h.size : (h.paras - 1) * 16;
    return HEAP_FINE;
}

// ---- huge blocks ------------------------------------------------------------------------
static uint32_t hugeheld = 0;

void *huge_alloc(uint32_t size) {
    if (size == 0) return nullptr;
    void *p = std::calloc(size, 1);
    if (p) hugeheld++;
    return p;
}

void huge_free(void *p) {
    if (!p) return;
    std::free(p);
    if (hugeheld) hugeheld--;
}

uint32_t huge_count() { return hugeheld; }
