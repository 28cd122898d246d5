// Starting and stopping the BIOS half of the machine: memory, screen, log, keyboard, terminal.
#include "platform/machine.h"
#include "platform/dos.h"
#include "platform/bios/keyboard.h"
#include "platform/mem/memory_map.h"
#include "platform/bios/screen.h"
#include "platform/bios/screenlog.h"
#include "platform/dos/files.h"
#include "platform/host/signals.h"
#include "platform/bios/termdev.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int started = 0;

void stopatexit() { bios_stop(); }

// A keys file may be a device or a pipe that never ends (/dev/zero): it is read up to
// this size, and a longer one is refused rather than cut.
const size_t KEYSFILEMAX = 1 << 20;

// The whole of a keys file; 0, or 1 with a message.
int readkeys(const char *path, std::string &out, char *err, size_t errlen) {
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::snprintf(err, errlen, "--keys-file %s: %s", path, std::strerror(errno));
        return 1;
    }
    char buf[4096];
    size_t n;
    while (out.size() <= KEYSFILEMAX && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool bad = std::ferror(f), big = out.size() > KEYSFILEMAX;
    std::fclose(f);
    if (bad || big) {
        std::snprintf(err, errlen, "--keys-file %s: %s", path, big ? "longer than 1 MB" : "read error");
        return 1;
    }
    return 0;
}
}  // namespace

int bios_start(const hostopts *o, char *err, size_t errlen) {
    if (errlen) err[0] = 0;
    // Everything that can be refused is looked at before the terminal is touched.
    std::string keys, filekeys;
    if (o->keys) keys = o->keys;
    if (o->keysfile && readkeys(o->keysfile, filekeys, err, errlen)) return 1;
    char kerr[200];
    bios_reset(SCR_MINROWS, o->memorykb);
    auto textkeys = [&]() -> int {
        if (keys_script(keys.c_str(), kerr, sizeof kerr) == 0) return 0;
        std::snprintf(err, errlen, "--keys: %s", kerr);
        return 1;
    };
    auto filekeysq = [&]() -> int {
        // A NUL would end the text early: the keys after it would be lost without a word.
        if (filekeys.find('\0') != std::string::npos) {
            std::snprintf(err, errlen, "--keys-file %s: key notation: control character 0x00 (use a <name>)",
                          o->keysfile);
            return 1;
        }
        if (keys_script(filekeys.c_str(), kerr, sizeof kerr) == 0) return 0;
        std::snprintf(err, errlen, "--keys-file %s: %s", o->keysfile, kerr);
        return 1;
    };
    // Typed in the order the two options were given.
    if (o->keysfilefirst ? filekeysq() || textkeys() : textkeys() || filekeysq()) return 1;
    if (!o->headless && term_check()) {
        const char *tn = std::getenv("TERM");
        std::snprintf(err, errlen,
                      "the terminal type '%s' cannot show VORBIX's screen; set TERM (for example "
                      "TERM=xterm-256color), or use --headless with --keys",
                      tn ? tn : "");
        return 1;
    }
    if (slog_open(o->screenlog, err, errlen) != 0) return 1;
    // With the log on standard output, DOS's standard output is the screen, not the log.
    files_setlogstdout(o->screenlog && std::strcmp(o->screenlog, "-") == 0);

    // Ours before the terminal library's, which would end the program with exit 1.
    sig_install(0);
    int rows = SCR_MINROWS;
    int term = !o->headless && term_open(&rows) == 0;
    if (rows != SCR_MINROWS) scr_reset(rows);
    if (term) sig_install(1);
    if (!started) std::atexit(stopatexit);
    started = 1;
    return 0;
}

