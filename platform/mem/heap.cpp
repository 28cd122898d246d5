// The heaps in conventional memory: paragraph-aligned blocks, each behind a 16-byte
// header that also records the size of the block before it, first fit, neighbours merged
// on release. A write past the end of a block lands in the next header, which the check
// and the walk then report. The far heap fills the memory above the program and grows
// back into what it gave to DOS; the near heap lives in the program's data segment
// below its stack. In the sanitizer build the headers, the free bytes and the slack after
// each block's requested size are poisoned, so such a write stops at once instead.
#include "platform/memory.h"
#include "platform/mem/memory_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Bytes of the map that only the heap itself may touch; no-ops without the sanitizer.
void guard(uint32_t a, uint32_t n) { ASAN_POISON_MEMORY_REGION(vx_mem + a, n); }
void unguard(uint32_t a, uint32_t n) { ASAN_UNPOISON_MEMORY_REGION(vx_mem + a, n); }

// 16 guarded bytes zeroed (a header that is merged away or given back).
void wipe(uint32_t a) {
    unguard(a, 16);
    std::memset(vx_mem + a, 0, 16);
    guard(a, 16);
}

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

// One heap: its blocks fill start..end; DOS lets it grow up to limit.
struct arena {
    uint32_t start = 0, end = 0, limit = 0;   // linear, paragraph aligned
};
arena far_, near_;

// The far heap's free memory that may hold something else than the last fill byte: the
// blocks given back and the memory taken from DOS since that fill. The next fill with
// the same byte writes those and not again the free memory that still holds it (the
// index build gives back hundreds of blocks over half a megabyte of free memory). A
// stray write into free memory is not undone by it; the sanitizer build stops such a
// write at once.
struct {
    int byte = -1;                                     // -1: all free memory is to fill
    std::vector<std::pair<uint32_t, uint32_t>> dirty;  // [from, to)
} fill;

void soiled(const arena &H, uint32_t from, uint32_t to) {
    if (&H != &far_ || fill.byte < 0 || from >= to) return;
    auto &d = fill.dirty;
    if (!d.empty() && d.back().second == from) {
        d.back().second = to;
        return;
    }
    if (d.size() >= 64) {                 // many scattered releases: one span holds them all
        for (auto &r : d) from = std::min(from, r.first), to = std::max(to, r.second);
        d.clear();
    }
    d.push_back({from, to});
}

uint8_t checkbyte(const hdr &h) {
    uint8_t s = (uint8_t)(0xA5 ^ h.used);
    auto fold = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) s = (uint8_t)(s * 31 + ((v >> (8 * i)) & 0xFF));
    };
    fold(h.paras); fold(h.prevparas); fold(h.size);
    return s;
}

// A header is read wherever one may be, guarded or not (a stray pointer's "header" is
// inside another block): byte by byte, past the sanitizer.
MEM_UNGUARDED hdr get(uint32_t a) {
    uint8_t raw[sizeof(hdr)];
    const volatile uint8_t *p = vx_mem + a;
    for (size_t i = 0; i < sizeof raw; i++) raw[i] = p[i];
    hdr h;
    std::memcpy(&h, raw, sizeof h);
    return h;
}

void put(uint32_t a, hdr h) {
    h.magic = MAGIC;
    h.sum = checkbyte(h);
    unguard(a, sizeof h);
    std::memcpy(vx_mem + a, &h, sizeof h);
    guard(a, sizeof h);
}

// A header that is whole and fits the arena.
bool sound(const arena &H, uint32_t a, const hdr &h) {
    if (h.magic != MAGIC || h.sum != checkbyte(h) || h.used > 1) return false;
    if (h.paras < 1 || h.paras > (H.end - a) / 16) return false;
    if (h.used && h.size > (h.paras - 1) * 16) return false;
    return true;
}

bool isblock(const arena &H, uint32_t a) {
    return a >= H.start && a < H.end && (a & 15) == 0 && sound(H, a, get(a));
}

// Address of a used block's header from a data pointer, or 0.
uint32_t blockof(const arena &H, const void *p) {
    if (!mem_inmap(p)) return 0;
    uint32_t d = mem_linear(p);
    if (d < H.start + 16 || (d & 15) != 0) return 0;
    uint32_t a = d - 16;
    if (!isblock(H, a) || !get(a).used) return 0;
    // the block must be reachable from its neighbour's record too
    hdr h = get(a);
    uint32_t next = a + h.paras * 16;
    if (next < H.end && (!isblock(H, next) || get(next).prevparas != h.paras)) return 0;
    return a;
}

void setprev(const arena &H, uint32_t next, uint32_t paras) {
    if (next >= H.end || !isblock(H, next)) return;
    hdr n = get(next);
    n.prevparas = paras;
    put(next, n);
}

void reset(arena &H, uint32_t start, uint32_t end, uint32_t limit) {
    H.start = (start + 15) & ~15u;
    H.end = end & ~15u;
    H.limit = limit & ~15u;
    if (H.limit < H.end) H.limit = H.end;
    if (&H == &far_) {
        fill.byte = -1;
        fill.dirty.clear();
    }
    guard(H.start, H.limit - H.start);
    if (H.end < H.start + 32) { H.end = H.start; return; }
    put(H.start, hdr{0, 0, 0, (H.end - H.start) / 16, 0, 0});
}

int check(const arena &H) {
    if (H.end <= H.start) return HEAP_EMPTY;
    uint32_t a = H.start, prev = 0;
    bool anyused = false, prevfree = false;
    while (a < H.end) {
        hdr h = get(a);
        if (!sound(H, a, h)) return a == H.start ? HEAP_BADSTART : HEAP_BADNODE;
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

// Header of the last block, or 0 when the arena holds none.
uint32_t lastblock(const arena &H) {
    uint32_t a = H.start, last = 0;
    while (a < H.end) {
        last = a;
        a += get(a).paras * 16;
    }
    return last;
}

// More memory from DOS at the end of a sound heap, merged into a free last block.
bool grow(arena &H, uint32_t paras) {
    uint32_t last = lastblock(H);
    hdr l = last ? get(last) : hdr{};
    uint32_t at = last && !l.used ? last : H.end;
    uint32_t have = last && !l.used ? l.paras : 0;
    if (paras <= have || (uint64_t)at + paras * 16 > H.limit) return false;
    uint32_t prev = at == last ? l.prevparas : (last ? l.paras : 0);
    soiled(H, H.end, at + paras * 16);
    H.end = at + paras * 16;
    put(at, hdr{0, 0, 0, paras, prev, 0});
    return true;
}

void *take(arena &H, uint32_t size) {
    if (size == 0 || size > 0xFFFFF) return nullptr;
    uint32_t need = (size + 15) / 16 + 1;
    for (int tries = 0; tries < 2; tries++) {
        for (uint32_t a = H.start; a < H.end;) {
            if (!isblock(H, a)) return nullptr;          // damaged: take nothing from it
            hdr h = get(a);
            if (!h.used && h.paras >= need) {
                if (h.paras - need >= 2) {
                    uint32_t rest = a + need * 16;
                    put(rest, hdr{0, 0, 0, h.paras - need, need, 0});
                    setprev(H, rest + (h.paras - need) * 16, h.paras - need);
                    h.paras = need;
                }
                h.used = 1;
                h.size = size;
                put(a, h);
                unguard(a + 16, (h.paras - 1) * 16);
                std::memset(vx_mem + a + 16, 0, (h.paras - 1) * 16);
                guard(a + 16 + size, (h.paras - 1) * 16 - size);
                return vx_mem + a + 16;
            }
            a += h.paras * 16;
        }
        // Nothing fits: the heap asks DOS for the memory after it, as far as needed.
        if (tries || check(H) > HEAP_EMPTY) return nullptr;
        if (!grow(H, need)) return nullptr;
    }
    return nullptr;
}

void release(arena &H, void *p) {
    uint32_t a = p ? blockof(H, p) : 0;
    if (!a) return;
    hdr h = get(a);
    h.used = 0;
    h.size = 0;
    uint32_t next = a + h.paras * 16, soil = next;
    if (next < H.end && isblock(H, next) && !get(next).used) {
        h.paras += get(next).paras;
        wipe(next);
        soil += 16;
    }
    soiled(H, a, soil);                           // its bytes, its header and a merged one
    if (h.prevparas && a >= H.start + h.prevparas * 16) {
        uint32_t pa = a - h.prevparas * 16;
        if (isblock(H, pa) && !get(pa).used && get(pa).paras == h.prevparas) {
            hdr ph = get(pa);
            ph.paras += h.paras;
            wipe(a);                              // the merged header is gone
            a = pa;
            h = ph;
        }
    }
    put(a, h);
    guard(a + 16, (h.paras - 1) * 16);
    setprev(H, a + h.paras * 16, h.paras);
}

void freestats(const arena &H, uint32_t *total, uint32_t *largest) {
    *total = *largest = 0;
    for (uint32_t a = H.start; a < H.end;) {
        if (!isblock(H, a)) return;
        hdr h = get(a);
        if (!h.used) {
            uint32_t n = (h.paras - 1) * 16;
            *total += n;
            if (n > *largest) *largest = n;
        }
        a += h.paras * 16;
    }
}

int walk(const arena &H, heapwalk *w) {
    if (H.end <= H.start) return HEAP_EMPTY;
    uint32_t a;
    if (w->addr == 0) {
        a = H.start;
        if (!isblock(H, a)) return HEAP_BADSTART;
    } else {
        if (w->addr < H.start + 16 || w->addr > H.end || !isblock(H, w->addr - 16)) return HEAP_BADPTR;
        hdr cur = get(w->addr - 16);
        a = w->addr - 16 + cur.paras * 16;
        if (a >= H.end) return HEAP_END;
        if (!isblock(H, a) || get(a).prevparas != cur.paras) return HEAP_BADNODE;
    }
    hdr h = get(a);
    w->addr = a + 16;
    w->used = h.used;
    w->size = h.used ? h.size : (h.paras - 1) * 16;
    return HEAP_FINE;
}

// A free last block goes back to DOS; a heap with no block in use is given back whole.
int shrink(arena &H) {
    int st = check(H);
    if (st > HEAP_EMPTY) return -1;
    uint32_t last = lastblock(H);
    if (last && !get(last).used) {
        wipe(last);
        H.end = last;
    }
    return 0;
}

}  // namespace

void heap_reset(uint32_t start, uint32_t end) { reset(far_, start, end, end); }
void *heap_alloc(uint32_t size) { return take(far_, size); }
void heap_free(void *p) { release(far_, p); }
int heap_check() { return check(far_); }

int heap_fillfree(uint8_t byte) {
    const arena &H = far_;
    int st = check(H);
    if (st != HEAP_FINE && st != HEAP_EMPTY) return st;
    auto paint = [&](uint32_t from, uint32_t to) {
        unguard(from, to - from);
        std::memset(vx_mem + from, byte, to - from);
        guard(from, to - from);
    };
    bool all = fill.byte != byte;
    for (uint32_t a = H.start; a < H.end;) {
        hdr h = get(a);
        uint32_t from = a + 16, to = a + h.paras * 16;
        if (!h.used && all) paint(from, to);
        for (const auto &r : fill.dirty)
            if (!h.used && !all && r.first < to && from < r.second)
                paint(std::max(from, r.first), std::min(to, r.second));
        a = to;
    }
    fill.byte = byte;
    fill.dirty.clear();
    return st;
}

uint32_t heap_avail() { uint32_t t, l; freestats(far_, &t, &l); return t; }
uint32_t heap_largest() { uint32_t t, l; freestats(far_, &t, &l); return l; }
int heap_walk(heapwalk *w) { return walk(far_, w); }
int heap_min() { return shrink(far_); }

// ---- the near heap and the stack: the program's data segment ---------------------------
void near_reset() { reset(near_, MEM_NEARSTART, MEM_NEARSTART + MEM_NEARFIRST, MEM_STACKLOW); }
void *near_alloc(uint32_t size) { return take(near_, size); }
void near_free(void *p) { release(near_, p); }
int near_walk(heapwalk *w) { return walk(near_, w); }
uint32_t near_avail() { uint32_t t, l; freestats(near_, &t, &l); return t; }
uint32_t near_largest() { uint32_t t, l; freestats(near_, &t, &l); return l; }
int near_min() { return shrink(near_); }

int near_grow() {
    if (check(near_) > HEAP_EMPTY) return -1;
    uint32_t last = lastblock(near_);
    uint32_t at = last && !get(last).used ? last : near_.end;
    if (near_.limit - at >= 32) grow(near_, (near_.limit - at) / 16);
    return 0;
}

uint32_t stack_avail() { return MEM_STACKTOP - MEM_STACKUSED - MEM_STACKLOW; }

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
