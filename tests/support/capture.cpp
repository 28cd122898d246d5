// The console hooks caught in a string.
#include "support/capture.h"
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Formatted and single-character output takes one path here: a piece is appended to the shared
// string, echoed if asked, then given to the hook, so the hook finds its own piece already in the
// string.
int vxcaptureecho;
void (*vxcapturehook)(const std::string &text);

std::string &vxcaptured()
{
    static std::string out;
    return out;
}

static void add(const std::string &piece)
{
    vxcaptured() += piece;
    if (vxcaptureecho) fputs(piece.c_str(), stderr);
    if (vxcapturehook) vxcapturehook(piece);
}

int vxcapprint(const char *fmt, ...)
{
    char buf[1024];
    va_list ap, again;
    va_start(ap, fmt);
    // The first vsnprintf uses up ap, so the retry needs its own copy.
    va_copy(again, ap);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // A result of 1024 is already truncated, since the terminator needs a byte.
    if (n >= (int)sizeof buf) {
        std::vector<char> big((size_t)n + 1);
        vsnprintf(big.data(), big.size(), fmt, again);
        add(std::string(big.data(), (size_t)n));
    } else if (n > 0) {
        add(std::string(buf, (size_t)n));
    }
    va_end(again);
    return n;
}

int vxcapputc(int c)
{
    add(std::string(1, (char)c));
    return c;
}

void vxcapture(bool putc)
{
    cprint = vxcapprint;
    if (putc) cputc = vxcapputc;
    vxcaptured().clear();
    vxcaptureecho = 0;
    vxcapturehook = nullptr;
}
