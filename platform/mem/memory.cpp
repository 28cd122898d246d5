// The real-mode memory map: one array of 1 MiB addressed as segment:offset.
#include "platform/memory.h"
#include "platform/mem/memory_map.h"

#include <cstring>

// Backs the emulated address space with one flat array and converts between host pointers and
// segment:offset pairs. mem_reset clears it and fixes the top of conventional memory before it
// lays out the heaps, because the far heap ends there. mem_peek takes the same top as its limit.
alignas(16) uint8_t vx_mem[MEM_SIZE];
uint32_t vx_convtop = MEM_CONVMAX;

void mem_reset(uint32_t memorykb) {
    ASAN_UNPOISON_MEMORY_REGION(vx_mem, sizeof vx_mem);
    // The map starts out zero: clearing it the first time would only bring in all its
    // pages, most of which the program never touches.
    static bool fresh = true;
    if (!fresh) std::memset(vx_mem, 0, sizeof vx_mem);
    fresh = false;
    uint64_t top = (uint64_t)memorykb * 1024;
    if (top > MEM_CONVMAX) top = MEM_CONVMAX;
    if (top < MEM_HEAPSTART) top = MEM_HEAPSTART;
    vx_convtop = (uint32_t)top & ~15u;
    heap_reset(MEM_HEAPSTART, vx_convtop);
    near_reset();
    xms_reset(XMS_DEFAULTKB);
}

uint8_t *mem_ptr(uint16_t seg, uint16_t off) {
    // The highest pair, FFFF:FFFF, gives 0x10FFEF, which is still inside the array.
    return vx_mem + ((uint32_t)seg * 16 + off);
}

bool mem_inmap(const void *p) {
    auto *b = static_cast<const uint8_t *>(p);
    return b >= vx_mem && b < vx_mem + MEM_SIZE;
}

uint32_t mem_linear(const void *p) {
    if (!mem_inmap(p)) return 0;
    return (uint32_t)(static_cast<const uint8_t *>(p) - vx_mem);
}

uint16_t mem_seg(const void *p) { return (uint16_t)(mem_linear(p) >> 4); }
uint16_t mem_off(const void *p) { return (uint16_t)(mem_linear(p) & 15); }

// The memory lister reads headers and free blocks too.
MEM_UNGUARDED uint8_t mem_peek(uint16_t seg, uint16_t off) {
    uint32_t a = (uint32_t)seg * 16 + off;
    if (a < vx_convtop) return vx_mem[a];
    if (a >= MEM_VIDEO && a < MEM_VIDEO + MEM_VIDEOLEN) return vx_mem[a];
    return 0;
}
