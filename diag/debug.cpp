// The debug loop, the heap status and the heap walk.
#include "diag/debug.h"
#include "diag/alloc.h"
#include "console/console.h"
#include "console/prompts.h"
#include "platform/memory.h"

namespace {

enum { KEY_ESC = 0x1B, DUMPPAGE = 24, FREEFILL = 0xFE };

// format number: name
const char *const fmtnames[] = {nullptr, "ascii", "byte", "word", "dword"};
static_assert(sizeof fmtnames / sizeof fmtnames[0] == 5);
int fmtcursor = 1;

const char *const helplines[] = {
    " Debug Commands:\n\n",
    "    'h' heap status\n",
    "    'd' heap dump\n",
    " 'ln:n' list memory\n",
    "    'k' change list format\n",
    "    'm' minimize heap\n",
    "    'g' grow heap\n",
};
static_assert(sizeof helplines / sizeof helplines[0] == 7);

const char *const statushelp[] = {
    "\n\n'h'\tDisplays current memory status:",
    "\n\tHeap: near heap size, largest block.",
    "\tAlloc/Free calls: huge,far,near/huge,far,near.",
    "\tUsed/Free blocks: far/near.",
    "\nNote:\tThe number of blocks may differ from the",
    "\tnumber of calls: the run-time library keeps blocks",
    "\tof its own, which VORBIX cannot count.",
    nullptr,
};
static_assert(sizeof statushelp / sizeof statushelp[0] == 8);

// A pointer into the memory map as a far pointer prints: segment, offset (0..15).
#define SEGOFF(p) (unsigned)mem_seg(p), (unsigned)mem_off(p)

typedef int (*walkfn)(struct heapwalk *w);   // the struct: debug.h names a function so

struct heapview {
    const char *title;          // dump header
    const char *blockfmt;       // address and size of a block
    const char *statusfmt;      // how the walk ended
    walkfn walk;
};

// far heap, then near heap
const heapview heaps[] = {
    {"\nFar Heap:", " block at %04X:%04X of size %lu\t", "\n\tStatus: %s", heap_walk},
    {"\nNear Heap:", " block at %04X:%04X of size %u\t", "\n\tStatus: %s\n", near_walk},
};
static_assert(sizeof heaps / sizeof heaps[0] == 2);

// A byte of the memory map read through the map, which may read released memory.
uint8_t mapbyte(const uint8_t *p)
{
    return mem_peek(mem_seg(p), mem_off(p));
}

// The first byte of a free block that is not the release fill, or null.
const uint8_t *overwrite(const uint8_t *p, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        if (mapbyte(p + i) != FREEFILL) return p + i;
    return nullptr;
}

}  // namespace

void heapwalk(int dump)
{
    int used[2] = {0, 0}, unused[2] = {0, 0}, lines = 2;
    cprint("\n");
    for (int h = 0; h < 2; h++) {
        const heapview &v = heaps[h];
        if (dump) cprint("%s", v.title);
        struct heapwalk w{};
        int st;
        while ((st = v.walk(&w)) == HEAP_FINE) {
            const uint8_t *p = mem_ptr((uint16_t)(w.addr >> 4), (uint16_t)(w.addr & 15));
            if (dump) {
                cprint("\n\t%s", w.used ? "USED" : "FREE");
                if (h == 0) cprint(v.blockfmt, SEGOFF(p), (unsigned long)w.size);
                else cprint(v.blockfmt, SEGOFF(p), (unsigned)w.size);
                if (++lines % DUMPPAGE == 0) more();
            }
            if (w.used) {
                used[h]++;
                continue;
            }
            unused[h]++;
            // Released memory holds the fill; another byte there was written after release.
            const uint8_t *bad = dump && h == 0 ? overwrite(p, w.size) : nullptr;
            if (bad) cprint(" overwrite at %04X:%04X (%02X)", SEGOFF(bad), mapbyte(bad));
        }
        if (dump) cprint(v.statusfmt, heaptext(st));
    }
    if (!dump)
        cprint("\tUsed blocks %d:%d, Free blocks %d:%d.\n", used[0], used[1], unused[0], unused[1]);
}

static void status()
{
    cprint(" Heap status:");
    cprint("\n\n\tStack %u", (unsigned)stack_avail());
    cprint(", Heap %lu/%lu", (unsigned long)near_avail(), (unsigned long)near_largest());
    const uint16_t *c = alloccounts;
    cprint("\n\tAlloc calls %d:%d:%d, Free calls %d:%d:%d", c[CNT_HUGEALLOC], c[CNT_FARALLOC],
           c[CNT_NEARALLOC], c[CNT_HUGEFREE], c[CNT_FARFREE], c[CNT_NEARFREE]);
    heapwalk(0);
}

static void minimize()
{
    cprint(" minimizing...");
    if (heap_min() == -1) cprint(" error, _heapmin() returned -1");
    if (near_min() == -1) cprint(" error, _nheapmin() returned -1");
}

void debugloop()
{
    for (;;) {
        cprint("\n(debug)*");
        int k = cgetkey();
        switch (k) {
        case 'h': status(); break;
        case 'd':
            cprint(" Heap dump:");
            heapwalk(1);
            break;
        case 'l': listmem(0); break;
        case 'k':
            fmtcursor = fmtcursor % 4 + 1;
            cprint("%s", fmtnames[fmtcursor]);
            listmem(fmtcursor);
            break;
        case 'm': minimize(); break;
        case 'g':
            cprint(" growing...");
            near_grow();        // the far heap grows by itself when a request needs it
            break;
        case '/':
            for (const char *line : helplines) cprint("%s", line);
            break;
        case '?':
            cprint("command help: h,d,l,k,m,g");
            if (cgetkey() == 'h') printlist(statushelp);
            break;
        case '.':
        case KEY_ESC:
            return;
        case 0:
            cgetkey();          // an extended key: its scan code is no command
            break;
        default:
            break;
        }
    }
}

void debugreset()
{
    fmtcursor = 1;
    listreset();
}
