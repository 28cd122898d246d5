// What the fuzz targets share: a clean machine per input, keys typed at the prompts
// from a short text (Esc once it is used up), a bound on the key reads, and the checks
// after each input (the far heap's walk, nothing left mounted).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "main/cmdloop.h"
#include "main/startup.h"
#include "main/state.h"
#include <cstring>
#include "platform/fatfs/fatbuild.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "support/reset.h"

namespace fz {

// More key reads than this for one input: a prompt or a pager that Esc does not end.
enum { KEYREADS = 20000 };

[[noreturn]] inline void fail(const char *what)
{
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

struct feedstate {
    std::string keys;
    size_t pos = 0;
    unsigned reads = 0;
};
inline feedstate feed;

// The console's key read: the typed text, then Esc for ever.
inline int feedkey()
{
    if (++feed.reads > KEYREADS) fail("a prompt that Esc does not end");
    if (feed.pos < feed.keys.size()) return (unsigned char)feed.keys[feed.pos++];
    return 0x1B;
}

// The keys the next prompts read (what was left of the last text is dropped).
inline void type(const char *text)
{
    feed.keys = text;
    feed.pos = 0;
}

// Console output formatted and dropped: the BIOS screen's teletype costs more than
// everything a view does with the disk's bytes (it has its own tests).
inline int sinkprint(const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return n;
}
inline int sinkputc(int c) { return c; }
inline void quiet()
{
    cprint = sinkprint;
    cputc = sinkputc;
}

// A clean machine with the console on the BIOS screen (headless) and keys from type().
inline void machine()
{
    vxreset();
    setio(2);
    cgetkey = feedkey;
    feed = feedstate{};
}

// One command as the command loop runs it, with typed the keys its prompts read:
// tracking may take the key, the pending error and a redisplay follow.
inline void command(uint16_t key, const char *typed = "")
{
    type(typed);
    if (trackkey(&key) >= 0) {
        curkey = key;
        dispatch(key);
    }
    if (lasterr.code != -1) showerr(1);
    if (redisplay) {
        redisplay = 0;
        showsector();
    }
}

// After an input: the far heap still walks, and the machine is left clean.
inline void done()
{
    int h = heap_check();
    if (h != HEAP_FINE && h != HEAP_EMPTY) fail("the far heap is damaged");
    freeindex();                    // its tables are host blocks, which no reset frees
    dos_reset();
}

// A clean 160 KB floppy with one file, to copy onto and to log (built once; a smaller
// disk is a cheaper copy for every input).
inline const std::vector<uint8_t> &blank()
{
    static std::vector<uint8_t> img;
    if (img.empty()) {
        fatlayout l;
        l.rootents = 64;
        l.nsectors = 320;
        l.fatsecs = 1;
        l.spt = 8;
        l.heads = 1;
        l.media = 0xFE;
        fbvol v;
        static const char text[] = "VORBIX finds this text.\r\n";
        if (fb_format(img, l, "VORBIX10", "FUZZ", 0x12345678u, &v) ||
            fb_writefile(v, "FIND.TXT", text, sizeof text - 1, fb_time(2001, 2, 3, 4, 5, 6)))
            fail("the clean floppy could not be built");
    }
    return img;
}

// The clean floppy mounted on A: and logged as start-up logs it, with the buffers.
inline void logblank()
{
    char err[256];
    if (drive_mount_memory('A', blank().data(), blank().size(), "", err, sizeof err))
        fail(err);
    strcpy(curdir, "A:\\");
    diskinfo.drive = 1;
    if (diskio(LOG_DRIVE, 1, nullptr) >= 0) fail("the clean floppy does not log");
    allocbuffers();
}

// A scratch directory for the files a target writes, made once.
inline const std::string &scratch()
{
    static std::string dir;
    if (dir.empty()) {
        const char *t = getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/vxfuzz.XXXXXX";
        std::vector<char> b(tmpl.begin(), tmpl.end());
        b.push_back(0);
        if (!mkdtemp(b.data())) fail("no scratch directory");
        dir = b.data();
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

inline void writefile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) fail("cannot write a scratch file");
    if (size && fwrite(data, 1, size, f) != size) fail("cannot write a scratch file");
    fclose(f);
}

}  // namespace fz
