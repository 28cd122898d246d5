// Inside the memory map: its bytes and the sizes of its regions (platform only).
#pragma once
#include <cstdint>

// The sanitizer build poisons the heap's own bytes (see heap.cpp); the interface's macros
// do nothing in a build without it, and neither do these.
#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MEM_GUARDED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_GUARDED 1
#endif
#endif
#ifndef MEM_GUARDED
#define MEM_GUARDED 0
#endif
// A function that reads any byte of the map, poisoned or not.
#define MEM_UNGUARDED __attribute__((no_sanitize_address))

enum : uint32_t {
    MEM_SIZE = 0x110000,        // 1 MiB plus the wrap of FFFF:FFFF
    MEM_VIDEO = 0xB8000,        // B800:0000, the text screen
    MEM_VIDEOLEN = 0x8000,
    MEM_CONVMAX = 0xA0000,      // 640 KB
    MEM_HEAPSTART = 0x1000,     // conventional memory below this is DOS and the program
    // The program's data segment: the near heap from MEM_NEARSTART (MEM_NEARFIRST bytes
    // at start, growing up to the stack), the stack from MEM_STACKTOP down to
    // MEM_STACKLOW, of which the command loop uses MEM_STACKUSED bytes.
    MEM_NEARSTART = 0x0500, MEM_NEARFIRST = 0x0200,
    MEM_STACKLOW = 0x0A00, MEM_STACKTOP = 0x1000, MEM_STACKUSED = 0x0100,
};

extern uint8_t vx_mem[MEM_SIZE];
extern uint32_t vx_convtop;     // end of conventional memory (linear)

void mem_reset(uint32_t memorykb);   // clears the map, sets conventional memory, empties the heap
void heap_reset(uint32_t start, uint32_t end);
void near_reset();                   // the near heap back to its first size, empty
