// The key queues and the services that read them. Scripted keys are typed when the program
// waits for a key: a poll or a flush does not see them, unless <busy> typed one while the
// program worked. Terminal keys are polled about once per millisecond; the clock that
// tells is read once per batch of polls, a batch as long as the polls of about a tenth of
// that time, so that a poll per sector or per byte costs a count.
#include "platform/bios/keyboard.h"
#include "platform/bios.h"
#include "platform/bios/keydecode.h"
#include "platform/bios/keynotation.h"
#include "platform/bios/bioshost.h"
#include "platform/exitcodes.h"
#include "platform/bios/termdev.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <unistd.h>

namespace {

struct {
    std::deque<scriptkey> script;
    std::deque<uint16_t> typed;        // decoded terminal keys
    uint8_t in[64];                    // terminal bytes not decoded yet
    size_t inlen = 0;
    long long insince = 0;             // when the undecoded bytes came
    int pendscan = -1;                 // second half of an extended key for 08h
    long long lastpoll = 0;
    int gone = 0;                      // the terminal can give no more keys
    int batch = 1;                     // polls per reading of the clock
    long long lastread = 0;            // when the clock was read
} K;

// Anything that may make a key visible to the poll ends the quiet polls.
void loud() { kbd_quiet = 0; }

constexpr int POLLBATCH = 64;          // the longest batch
constexpr long long POLLNS = 1000000LL;

long long nowns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void decode(int timedout) {
    while (K.inlen) {
        uint16_t code;
        size_t used = keydecode(K.in, K.inlen, timedout, &code);
        if (!used) break;
        std::memmove(K.in, K.in + used, K.inlen - used);
        K.inlen -= used;
        K.insince = nowns();
        if (code) K.typed.push_back(code);
    }
}

// Takes what the terminal has (waiting up to timeout_ms) and decodes it.
void pump(int timeout_ms) {
    if (K.gone || !term_active()) return;
    if (K.inlen == sizeof K.in) decode(1);
    int n = term_read(K.in + K.inlen, sizeof K.in - K.inlen, timeout_ms);
    if (n < 0) { K.gone = 1; decode(1); return; }
    if (n > 0) {
        if (K.inlen == 0) K.insince = nowns();
        K.inlen += (size_t)n;
    }
    decode(0);
    if (K.inlen && nowns() - K.insince >= (long long)term_escdelay() * 1000000LL) decode(1);
}

uint16_t waitkey() {
    loud();
    K.batch = 1;                       // a new command: its polls set their own pace
    term_frame();
    for (;;) {
        if (!K.script.empty()) {
            uint16_t k = K.script.front().code;
            K.script.pop_front();
            return k;
        }
        if (!K.typed.empty()) {
            uint16_t k = K.typed.front();
            K.typed.pop_front();
            return k;
        }
        if (K.gone || !term_active()) kbd_inputended();
        int timeout = -1;
        if (K.inlen) {
            long long left = (long long)term_escdelay() * 1000000LL - (nowns() - K.insince);
            timeout = left > 0 ? (int)(left / 1000000LL) + 1 : 0;
        }
        pump(timeout);
        term_frame();                  // a resize or streaming output shows while waiting
    }
}

}  // namespace

int kbd_quiet = 0;

void kbd_reset() {
    loud();
    K.script.clear();
    K.typed.clear();
    K.inlen = 0;
    K.pendscan = -1;
    K.lastpoll = 0;
    K.gone = 0;
    K.batch = 1;
    K.lastread = 0;
}

int kbd_scriptleft() { return (int)K.script.size(); }

void kbd_inputended() {
    bios_stop();
    static const char msg[] = "vorbix: input ended\n";
    ssize_t w = write(2, msg, sizeof msg - 1);
    (void)w;
    std::exit(EXIT_INPUTENDED);
}

int keys_script(const char *notation, char *err, size_t errlen) {
    std::vector<scriptkey> keys;
    if (keynotation(notation ? notation : "", keys, err, errlen) != 0) return 1;
    loud();
    K.script.insert(K.script.end(), keys.begin(), keys.end());
    return 0;
}

uint16_t bios_getkey() { return waitkey(); }

int kbd_getch() {
    loud();
    if (K.pendscan >= 0) {
        int s = K.pendscan;
        K.pendscan = -1;
        return s;
    }
    uint16_t k = waitkey();
    if ((k & 0xFF) == 0x03) return -1;
    if ((k & 0xFF) == 0) {
        K.pendscan = k >> 8;
        return 0;
    }
    return k & 0xFF;
}

int kbd_hit() {
    loud();
    if (K.pendscan >= 0 || !K.typed.empty()) return 1;
    if (!K.script.empty() && K.script.front().busy) return 1;
    if (!term_active() || K.gone) {
        // Only a key script typing a key at <busy> could show one now, and every change
        // of the script ends the quiet polls.
        kbd_quiet = 1 << 30;
        return 0;
    }
    {
        long long t = nowns(), took = t - K.lastread;
        K.lastread = t;
        // A batch that came fast makes the next one longer; one that took longer than
        // the poll's period starts again at one poll.
        if (took < POLLNS / 10 && K.batch < POLLBATCH) K.batch *= 2;
        else if (took > POLLNS) K.batch = 1;
        if (t - K.lastpoll >= POLLNS) {
            K.lastpoll = t;
            pump(0);
            term_tick();
        }
    }
    if (!K.typed.empty()) return 1;
    kbd_quiet = K.batch - 1;
    return 0;
}

void kbd_flush() {
    loud();
    while (!K.script.empty() && K.script.front().busy) K.script.pop_front();
    K.typed.clear();
    K.pendscan = -1;
    K.inlen = 0;
    term_flushinput();
}
