// The real-mode memory map of the virtual PC: 1 MiB addressed as segment:offset.
// Conventional memory holds the far heap (first fit, block headers, free blocks filled
// on request) and the program's data segment with the near heap and the stack; B800:0000
// is the video memory of the screen. Huge blocks come from the host; so does extended
// memory, which the program reaches only through the XMS-style service below.
#pragma once
#include <cstdint>
#include <cstddef>

uint8_t *mem_ptr(uint16_t seg, uint16_t off);   // host pointer to seg:off in the map
uint32_t mem_linear(const void *p);              // linear address of a pointer into the map
uint16_t mem_seg(const void *p);                 // normalised segment of a pointer into the map
uint16_t mem_off(const void *p);                 // normalised offset (0..15)
bool mem_inmap(const void *p);                   // true when p points into the map
uint8_t mem_peek(uint16_t seg, uint16_t off);    // reads 0 outside RAM and video memory

// ---- far heap in conventional memory --------------------------------------------------
// Heap check results; the numbers are what the program's status texts are indexed by.
enum { HEAP_FINE = 0, HEAP_EMPTY = 1, HEAP_BADSTART = 2, HEAP_BADNODE = 3,
       HEAP_END = 4, HEAP_BADPTR = 5, HEAP_BAD = 6 };

void *heap_alloc(uint32_t size);                 // zero-filled block, nullptr when none fits
void heap_free(void *p);                         // p from heap_alloc; nullptr ignored
int heap_check();                                // HEAP_FINE, HEAP_EMPTY, ... (consistency walk)
int heap_fillfree(uint8_t byte);                 // fills every free block; returns heap_check()
uint32_t heap_avail();                           // total free bytes of the far heap
uint32_t heap_largest();                         // largest free block
// Idle memory at the end of the heap back to DOS (a later request takes it again):
// 0, or -1 when the heap is damaged.
int heap_min();

struct heapwalk {                                // one step of a heap walk
    uint32_t addr;                               // linear address of the block's data
    uint32_t size;                               // bytes of data
    int used;                                    // 1 used, 0 free
};
// First call with w->addr == 0; returns HEAP_FINE while there is a block, HEAP_END after
// the last one, or another status when the heap is damaged.
int heap_walk(struct heapwalk *w);

// ---- near heap and stack: the program's data segment -------------------------------------
// A small heap of the same kind below the stack, which the program itself leaves to the
// run-time library; the same walk, and the same statuses.
void *near_alloc(uint32_t size);
void near_free(void *p);
int near_walk(struct heapwalk *w);
uint32_t near_avail();                           // free bytes of the near heap
uint32_t near_largest();                         // its largest free block
int near_min();                                  // as heap_min
int near_grow();                                 // extended up to the stack; 0, or -1 (damaged)
uint32_t stack_avail();                          // free bytes of the stack

// ---- huge blocks from the host ----------------------------------------------------------
void *huge_alloc(uint32_t size);                 // zero-filled, nullptr on failure
void huge_free(void *p);
uint32_t huge_count();                           // blocks currently held

// ---- extended memory: an XMS-style service -------------------------------------------------
// Blocks above the map by handle (1..XMS_HANDLES), sized in KiB, reached only by moves to
// and from conventional memory, as XMS functions 08h-0Fh do. The results are XMS's own
// error codes.
enum {
    XMS_OK = 0, XMS_NOMEM = 0xA0, XMS_NOHANDLE = 0xA1, XMS_BADHANDLE = 0xA2,
    XMS_BADSRCH = 0xA3, XMS_BADSRCOFF = 0xA4, XMS_BADDSTH = 0xA5, XMS_BADDSTOFF = 0xA6,
    XMS_BADLEN = 0xA7,
};
constexpr uint32_t XMS_DEFAULTKB = 64 * 1024;    // what a DOS 7.1 machine commonly had
constexpr uint16_t XMS_HANDLES = 32;
void xms_reset(uint32_t kb);                     // frees every block; kb of memory in all
void xms_query(uint32_t *largestkb, uint32_t *freekb);        // 08h
int xms_alloc(uint32_t kb, uint16_t *handle);                 // 09h
int xms_free(uint16_t handle);                                // 0Ah
int xms_realloc(uint16_t handle, uint32_t kb);                // 0Fh: the bytes kept
int xms_size(uint16_t handle, uint32_t *kb);                  // 0Eh: the block's size
// 0Bh: length bytes (even) from one side to the other. A side's handle 0 is conventional
// memory, its offset then segment << 16 | offset.
struct xmsmove {
    uint32_t length;
    uint16_t srch;
    uint32_t srcoff;
    uint16_t dsth;
    uint32_t dstoff;
};
int xms_move(const xmsmove *m);
