// The screen log, written with plain write() from a fixed buffer, so the final screen can
// still be added from a signal handler.
#include "platform/bios/screenlog.h"
#include "platform/bios/cp437.h"
#include "platform/bios/hostmsg.h"
#include "platform/bios/screen.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct {
    int fd = -1;
    int own = 0;                  // we opened it (not standard output)
    char buf[1 << 16];
    size_t len = 0;
    volatile int dying = 0;
    int failed = 0;               // errno of the first write that failed (a full disk)
    char path[256];
} L;

void flushbuf() {
    size_t done = 0;
    while (done < L.len) {
        ssize_t n = write(L.fd, L.buf + done, L.len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!L.failed) L.failed = n < 0 ? errno : ENOSPC;
            break;
        }
        done += (size_t)n;
    }
    L.len = 0;
}

void addrow(const uint8_t *cells) {
    if (L.len + SCR_COLS * 3 + 1 > sizeof L.buf) flushbuf();
    L.len += slog_format(cells, L.buf + L.len);
    L.buf[L.len++] = '\n';
}

bool blankcell(uint8_t ch) { return ch == ' ' || ch == 0; }

void finalscreen() {
    int last = scr.row;
    for (int r = scr.rows - 1; r > last; r--) {
        const uint8_t *row = scr.cells + r * SCR_COLS * 2;
        bool blank = true;
        for (int c = 0; c < SCR_COLS && blank; c++) blank = blankcell(row[2 * c]);
        if (!blank) { last = r; break; }
    }
    for (int r = 0; r <= last; r++) addrow(scr.cells + r * SCR_COLS * 2);
    flushbuf();
}
}  // namespace

size_t slog_format(const uint8_t *cells, char *out) {
    int end = SCR_COLS;
    while (end > 0 && blankcell(cells[2 * (end - 1)])) end--;
    size_t n = 0;
    for (int c = 0; c < end; c++) n += (size_t)cp437_utf8(cells[2 * c], out + n);
    out[n] = 0;
    return n;
}

int slog_open(const char *path, char *err, size_t errlen) {
    if (L.fd >= 0) slog_finish();
    if (!path) return 0;
    if (std::strcmp(path, "-") == 0) {
        L.fd = 1;
        L.own = 0;
    } else {
        L.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (L.fd < 0) {
            std::snprintf(err, errlen, "--screen-log %s: %s", path, std::strerror(errno));
            return 1;
        }
        L.own = 1;
    }
    L.len = 0;
    L.dying = 0;
    L.failed = 0;
    std::snprintf(L.path, sizeof L.path, "%s", path);
    return 0;
}

int slog_isopen() { return L.fd >= 0; }

void slog_row(const uint8_t *cells) {
    if (L.fd >= 0) addrow(cells);
}

void slog_finish() {
    if (L.fd < 0) return;
    // A signal that ends the program waits until the final screen is written whole.
    sigset_t hold, was;
    sigemptyset(&hold);
    static const int ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
    for (int s : ending) sigaddset(&hold, s);
    sigprocmask(SIG_BLOCK, &hold, &was);
    finalscreen();
    if (L.own && close(L.fd) != 0 && !L.failed) L.failed = errno;
    L.fd = -1;
    sigprocmask(SIG_SETMASK, &was, nullptr);
    // The exit code is the program's; a log that is not all there must still be told.
    if (L.failed) {
        char what[300];
        std::snprintf(what, sizeof what, "--screen-log %s", L.path);
        host_message(what, std::strerror(L.failed));
        L.failed = 0;
    }
}

void slog_emergency() {
    if (L.fd < 0 || L.dying) return;
    L.dying = 1;                  // a signal while writing finds it done
    finalscreen();
    L.fd = -1;
}
