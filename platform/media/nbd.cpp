// The NBD back-end: a qemu-nbd server for one container, on a Unix socket in a private
// 0700 directory, never a TCP port. Between this program and the server stands a small
// watchdog process holding the read end of a pipe: when the write end closes (the disk
// is closed, or the program ends however it ends) the watchdog stops the server and
// removes the socket and its directory. The server also dies with the watchdog
// (PR_SET_PDEATHSIG), and lives in its own process group, so that a Ctrl-C at the
// terminal reaches this program only and the shutdown stays in order.
#include "platform/media/nbd.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libnbd.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

struct nbdconn {
    nbd_handle *h = nullptr;
    pid_t watch = -1;              // the watchdog
    int stop = -1;                 // write end of its pipe: closing it stops the server
    int file = -1;                 // the container, read-only: what the host calls it
    // Read-ahead: a few windows of the disk, filled on a miss (the least recently used
    // one goes), kept equal to the disk by the writes that pass through them. Several,
    // so that a scan going back and forth between the FAT and the data keeps both.
    struct window {
        std::vector<uint8_t> bytes;
        uint64_t at = 0, len = 0, used = 0;
    } w[4];
    uint64_t clock = 0;
};

namespace {

constexpr size_t WINDOW = 2 << 20;       // a read-ahead window
constexpr size_t REQUEST = 8 << 20;      // the largest request sent at once (NBD caps them)

void sleepms(int ms) {
    struct timespec ts = {0, (long)ms * 1000000L};
    nanosleep(&ts, nullptr);
}

// qemu-nbd on the PATH, or false.
bool findserver(char *exe, size_t len) {
    const char *p = getenv("PATH");
    if (!p) return false;
    while (true) {
        const char *end = strchr(p, ':');
        int n = end ? (int)(end - p) : (int)strlen(p);
        snprintf(exe, len, "%.*s/qemu-nbd", n, n ? p : ".");
        if (!n) snprintf(exe, len, "./qemu-nbd");
        if (access(exe, X_OK) == 0) return true;
        if (!end) return false;
        p = end + 1;
    }
}

// The private directory: under TMPDIR when a socket path there fits, else /tmp.
bool makedir(char *dir, size_t len) {
    const char *t = getenv("TMPDIR");
    for (const char *base : {t, "/tmp"}) {
        if (!base || !*base) continue;
        // sun_path holds 107 characters; "/nbd" follows the directory.
        if (strlen(base) + sizeof "/vorbix-XXXXXX/nbd" > 100) continue;
        snprintf(dir, len, "%s/vorbix-XXXXXX", base);
        if (mkdtemp(dir)) return true;     // made 0700
    }
    return false;
}

void defaultsignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGBUS, SIGSEGV, SIGUSR1, SIGUSR2, SIGWINCH})
        sigaction(s, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The watchdog, in the child of fork: only calls that are safe there. Never returns.
[[noreturn]] void watchdog(int rd, int logfd, const char *exe, char *const argv[], const char *sock,
                           const char *dir) {
    setpgid(0, 0);
    defaultsignals();
    // Out of the way first: either may be 3 or 4 already.
    int r2 = fcntl(rd, F_DUPFD, 100), l2 = fcntl(logfd, F_DUPFD, 100);
    dup2(r2, 3);
    dup2(l2, 4);
    for (int fd = 5; fd < 1024; fd++) close(fd);
    pid_t self = getpid();
    pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self) _exit(127);
        int nul = open("/dev/null", O_RDONLY);
        if (nul >= 0) { dup2(nul, 0); close(nul); }
        dup2(4, 1);
        dup2(4, 2);
        close(3);
        close(4);
        execv(exe, argv);
        _exit(127);
    }
    close(4);
    bool gone = server < 0;
    while (!gone) {
        struct pollfd p = {3, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) break;   // closed (or written to): stop
        int st;
        if (waitpid(server, &st, WNOHANG) == server) gone = true;
    }
    if (!gone) {
        kill(server, SIGTERM);            // qemu-nbd flushes the image and exits
        for (int i = 0; i < 600; i++) {   // a minute, then no more waiting
            int st;
            if (waitpid(server, &st, WNOHANG) == server) { gone = true; break; }
            sleepms(100);
        }
        if (!gone) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }
    unlink(sock);
    rmdir(dir);
    _exit(0);
}

// The first line qemu-nbd wrote, without its program-name prefix.
std::string serversaid(int logfd) {
    char buf[512];
    ssize_t r = pread(logfd, buf, sizeof buf - 1, 0);
    if (r <= 0) return "the server did not start";
    buf[r] = 0;
    buf[strcspn(buf, "\n")] = 0;
    const char *line = strncmp(buf, "qemu-nbd: ", 10) == 0 ? buf + 10 : buf;
    return line;
}

void stopserver(nbdconn *c) {
    if (c->h) {
        nbd_shutdown(c->h, 0);
        nbd_close(c->h);
        c->h = nullptr;
    }
    if (c->stop >= 0) close(c->stop);
    c->stop = -1;
    if (c->watch > 0) {
        while (waitpid(c->watch, nullptr, 0) < 0 && errno == EINTR) {}
    }
    c->watch = -1;
}

// The servers open now, stopped in order at a normal exit (the watchdogs see to every
// other way out, a moment later).
nbdconn *opened[32];

void stopall() {
    for (nbdconn *&c : opened)
        if (c) {
            stopserver(c);
            c = nullptr;
        }
}

void remember(nbdconn *c, bool on) {
    static bool hooked = false;
    if (!hooked) hooked = atexit(stopall) == 0;
    for (nbdconn *&o : opened)
        if (on ? !o : o == c) {
            o = on ? c : nullptr;
            return;
        }
}

// ---- the back-end's row -------------------------------------------------------------------
int rawread(nbdconn *c, uint64_t at, size_t n, uint8_t *out) {
    while (n) {
        size_t part = n < REQUEST ? n : REQUEST;
        if (nbd_pread(c->h, out, part, at, 0) != 0) return MEDIA_READFAULT;
        out += part;
        at += part;
        n -= part;
    }
    return MEDIA_OK;
}

int nread(disk &dk, uint64_t at, size_t n, void *buf) {
    nbdconn *c = dk.nbd;
    uint8_t *out = static_cast<uint8_t *>(buf);
    if (n > WINDOW / 2) return rawread(c, at, n, out);
    nbdconn::window *w = nullptr;
    for (nbdconn::window &x : c->w)
        if (at >= x.at && at + n <= x.at + x.len) w = &x;
    if (!w) {
        w = &c->w[0];
        for (nbdconn::window &x : c->w)
            if (x.used < w->used) w = &x;
        uint64_t end = dk.base + dk.length;
        uint64_t start = at / WINDOW * WINDOW;
        if (start + WINDOW < at + n) start = at;
        uint64_t len = end - start < WINDOW ? end - start : WINDOW;
        w->bytes.resize(WINDOW);
        w->len = 0;
        if (int rc = rawread(c, start, (size_t)len, w->bytes.data())) return rc;
        w->at = start;
        w->len = len;
    }
    w->used = ++c->clock;
    std::memcpy(out, w->bytes.data() + (at - w->at), n);
    return MEDIA_OK;
}

int nput(disk &dk, uint64_t at, size_t n, const void *buf) {
    nbdconn *c = dk.nbd;
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    // The windows keep what the disk now holds (a write that fails leaves it unknown).
    for (nbdconn::window &w : c->w) {
        uint64_t lo = at > w.at ? at : w.at;
        uint64_t hi = at + n < w.at + w.len ? at + n : w.at + w.len;
        if (lo < hi) std::memcpy(w.bytes.data() + (lo - w.at), p + (lo - at), (size_t)(hi - lo));
    }
    for (size_t done = 0; done < n;) {
        size_t part = n - done < REQUEST ? n - done : REQUEST;
        if (nbd_pwrite(c->h, p + done, part, at + done, 0) != 0) {
            for (nbdconn::window &w : c->w) w.len = 0;
            return MEDIA_WRITEFAULT;
        }
        done += part;
    }
    return MEDIA_OK;
}

int nsync(disk &dk) {
    if (!dk.writable) return MEDIA_OK;
    return nbd_flush(dk.nbd->h, 0) == 0 ? MEDIA_OK : MEDIA_WRITEFAULT;
}

uint64_t nsize(disk &dk) {
    int64_t s = nbd_get_size(dk.nbd->h);
    return s > 0 ? (uint64_t)s : 0;
}

uint32_t nsecsize(disk &) { return 512; }

void nclose(disk &dk) {
    if (!dk.nbd) return;
    remember(dk.nbd, false);
    stopserver(dk.nbd);
    if (dk.nbd->file >= 0) close(dk.nbd->file);
    delete dk.nbd;
    dk.nbd = nullptr;
}

}  // namespace

extern const diskback nbd_back;
const diskback nbd_back = {"nbd", nread, nput, nsync, nsize, nsecsize, nclose};

int nbd_hostfd(const disk &dk) { return dk.nbd ? dk.nbd->file : -1; }

int nbd_readdirect(disk &dk, uint64_t at, size_t n, void *buf) {
    return rawread(dk.nbd, at, n, static_cast<uint8_t *>(buf));
}

int nbd_open(disk &dk, const char *path, const char *fmt, int writable, char *err, size_t errlen) {
    char exe[PATH_MAX];
    if (!findserver(exe, sizeof exe)) {
        snprintf(err, errlen, "opening a %s image needs qemu-nbd, which is not installed (Debian package qemu-utils)", fmt);
        return 1;
    }
    char rp[PATH_MAX];
    if (!realpath(path, rp)) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    char dir[128], sock[160], logname[160];
    if (!makedir(dir, sizeof dir)) {
        snprintf(err, errlen, "no private directory for the server's socket: %s", strerror(errno));
        return 1;
    }
    snprintf(sock, sizeof sock, "%s/nbd", dir);
    snprintf(logname, sizeof logname, "%s/log", dir);
    int logfd = open(logname, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int pp[2] = {-1, -1};
    if (logfd < 0 || pipe2(pp, O_CLOEXEC) != 0) {
        snprintf(err, errlen, "cannot start qemu-nbd: %s", strerror(errno));
        if (logfd >= 0) close(logfd);
        unlink(logname);
        rmdir(dir);
        return 1;
    }
    std::string f = std::string("--format=") + fmt;
    std::string k = std::string("--socket=") + sock;
    std::vector<char *> argv = {(char *)"qemu-nbd", f.data(), k.data()};
    if (!writable) argv.push_back((char *)"--read-only");
    argv.push_back((char *)"--");
    argv.push_back(rp);
    argv.push_back(nullptr);
    pid_t w = fork();
    if (w == 0) watchdog(pp[0], logfd, exe, argv.data(), sock, dir);
    close(pp[0]);
    unlink(logname);               // the server keeps writing into it; nothing is left behind
    nbdconn *c = new nbdconn;
    c->watch = w;
    c->stop = pp[1];
    if (w < 0) {
        snprintf(err, errlen, "cannot start qemu-nbd: %s", strerror(errno));
        close(logfd);
        stopserver(c);
        delete c;
        rmdir(dir);
        return 1;
    }
    // The server opens the image, then listens: wait for it, or for its end.
    std::string why;
    for (int i = 0; !c->h; i++) {
        int st;
        if (waitpid(w, &st, WNOHANG) == w) {
            c->watch = -1;
            why = serversaid(logfd);
            break;
        }
        struct stat ss;
        if (stat(sock, &ss) == 0) {
            nbd_handle *h = nbd_create();
            if (!h) {
                why = "libnbd could not be loaded";
                break;
            }
            if (nbd_connect_unix(h, sock) == 0) {
                c->h = h;
                break;
            }
            nbd_close(h);
        }
        if (i > 6000) {            // a minute: the machine is stuck
            why = "qemu-nbd did not answer";
            break;
        }
        sleepms(10);
    }
    close(logfd);
    if (!c->h) {
        stopserver(c);
        delete c;
        rmdir(dir);                // when the watchdog ended with the server
        snprintf(err, errlen, "qemu-nbd: %s", why.c_str());
        return 1;
    }
    remember(c, true);
    c->file = open(rp, O_RDONLY | O_CLOEXEC);
    dk.kind = DISK_NBD;
    dk.fd = -1;
    dk.nbd = c;
    dk.writable = writable;
    dk.base = 0;
    dk.length = nsize(dk);
    dk.id = disk_newid();
    return 0;
}
