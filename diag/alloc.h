// Tracked allocation: every dynamic block of the program goes through these wrappers,
// which count the calls, report failures as the pending error and check the heap
// after each release. A null result means the error is already recorded.
#pragma once
#include <cstdint>

void *alloc(uint16_t count, uint16_t size);   // zero-filled far block of count * size
void *renew(void *old, uint16_t size);        // freep(old) when not null, then alloc(1, size)
void freep(void *p);                          // releases, fills free blocks with 0xFE, checks
void *hugealloc(uint32_t count, uint16_t size);   // zero-filled block beyond 64 KB
void hugefree(void *p);
const char *heaptext(int status);             // text of a heap status (6 for other values)

// Call counters, shown by the debug status.
enum { CNT_HUGEALLOC, CNT_FARALLOC, CNT_NEARALLOC, CNT_HUGEFREE, CNT_FARFREE, CNT_NEARFREE,
       NALLOCCOUNTS };
extern uint16_t alloccounts[NALLOCCOUNTS];

// Called when memory runs out; the standard one records code 9 and "memavail: %lu".
typedef void (*allocfail_fn)();
extern allocfail_fn allocfail;
void memfail();

// Counters to 0 and the standard failure handler (start of a run, tests).
void allocreset();
