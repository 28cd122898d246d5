// Tracked allocation on the far heap and the host's huge blocks.
#include "diag/alloc.h"
#include "diskio/errors.h"
#include "platform/memory.h"

// Wraps the platform's far and huge heaps with size checks, call counters and error recording.
// Zero sizes and null pointers are recorded and turned back before the heap or a counter is
// touched. Requests that pass are counted whether or not memory was found, and a failed one first
// calls the replaceable allocfail handler.
uint16_t alloccounts[NALLOCCOUNTS];
allocfail_fn allocfail = memfail;

// heap status: text
static const char *const heaptexts[] = {
    "heap is fine",         // 0
    "empty heap",           // 1
    "bad start of heap",    // 2
    "bad node in heap",     // 3
    "end of heap",          // 4
    "bad pointer to heap",  // 5
    "bad heap",             // 6
};
static_assert(sizeof heaptexts / sizeof heaptexts[0] == 7);

const char *heaptext(int status)
{
    return status >= 0 && status <= 6 ? heaptexts[status] : heaptexts[6];
}

void memfail()
{
    seterrcode(ERR_CORRUPT);
    errdetail2("memavail: %lu", (unsigned long)near_avail());
}

void *alloc(uint16_t count, uint16_t size)
{
    if (size == 0) {
        seterrcode(ERR_ZEROSIZE);
        return nullptr;
    }
    // Widened before multiplying: 300 * 300 stays 90000 and is refused below, where 16 bits would
    // keep 24464.
    uint32_t bytes = (uint32_t)count * size;
    void *p = bytes <= 0xFFFF ? heap_alloc(bytes) : nullptr;
    if (!p)
        allocfail();
    alloccounts[CNT_FARALLOC]++;
    return p;
}

void *renew(void *old, uint16_t size)
{
    // The old block goes first, so its contents are not carried over and it is gone even when the
    // new request fails.
    if (old)
        freep(old);
    return alloc(1, size);
}

void freep(void *p)
{
    if (!p) {
        seterrcode(ERR_FREENULL);
        return;
    }
    heap_free(p);
    int st = heap_fillfree(0xFE);
    // Releasing the last block leaves an empty heap, which is not a damaged one.
    if (st != HEAP_FINE && st != HEAP_EMPTY) {
        seterr(nullptr, "alloc", ERR_ALLOC, "freep");
        errdetail("%s", heaptext(st));
    }
    alloccounts[CNT_FARFREE]++;
}

void *hugealloc(uint32_t count, uint16_t size)
{
    if (size == 0) {
        seterrcode(ERR_ZEROSIZE);
        return nullptr;
    }
    // 64 bits keep 0x20000 * 0x8000 as 0x100000000, which is refused; 32 bits would leave 0.
    uint64_t bytes = (uint64_t)count * size;
    void *p = bytes <= 0xFFFFFFFFu ? huge_alloc((uint32_t)bytes) : nullptr;
    if (!p)
        allocfail();
    alloccounts[CNT_HUGEALLOC]++;
    return p;
}

void hugefree(void *p)
{
    if (!p) {
        seterrcode(ERR_FREENULL);
        return;
    }
    huge_free(p);
    alloccounts[CNT_HUGEFREE]++;
}

void allocreset()
{
    for (auto &c : alloccounts)
        c = 0;
    allocfail = memfail;
}
