// On a signal that ends the program: the terminal's modes back, the screen log completed,
// then the signal goes on to what handled it before (the default: the program ends by it).
// The ending signals are held while that is done: a second one (timeout sends SIGTERM to
// the program and then to its group) must not end it with the log half written.
#include "platform/host/signals.h"
#include "platform/bios/screenlog.h"
#include "platform/bios/termdev.h"

#include <csignal>
#include <cstring>

namespace {

const int ending[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
const int crashes[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct sigaction before[65];
bool installed[65];

volatile sig_atomic_t inside = 0;

void onsignal(int sig, siginfo_t *info, void *) {
    if (inside) {                     // a signal while giving back (a broken pipe, say)
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    inside = 1;
    term_emergency();
    slog_emergency();
    sigaction(sig, &before[sig], nullptr);
    installed[sig] = false;
    // A fault happens again when the handler returns and reaches the old handler with
    // its own details; anything else is raised again, and let through here, before the
    // other signals held meanwhile.
    bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (fault && info && info->si_code > 0) return;
    raise(sig);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    inside = 0;
}

void install(int sig) {
    if (installed[sig]) return;
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (old.sa_handler == SIG_IGN) return;        // nohup and the like: stays ignored
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onsignal;
    sigemptyset(&sa.sa_mask);
    for (int s : ending) sigaddset(&sa.sa_mask, s);
    // a crash inside the handler comes back to it (and ends the program at once)
    sa.sa_flags = SA_NODEFER | SA_SIGINFO;
    if (sigaction(sig, &sa, &before[sig]) == 0) installed[sig] = true;
}

}  // namespace

void sig_install(int crashes_too) {
    for (int s : ending) install(s);
    if (crashes_too)
        for (int s : crashes) install(s);
}
