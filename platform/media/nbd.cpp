// The NBD back-end: a qemu-nbd server for one container, on a Unix socket in a private
// 0700 directory, never a TCP port. The socket is made and listened on here and handed to
// the server (socket activation), so the connection is made at once and answered as soon
// as the server has the image open; the socket file and its directory are removed as
// soon as the one connection stands. Between this program and the server stands a small
// watchdog process holding the read end of a pipe: when the write end closes (the disk
// is closed, or the program ends however it ends) the watchdog stops the server. The
// server also dies with the watchdog (PR_SET_PDEATHSIG), and lives in its own process
// group, so that a Ctrl-C at the terminal reaches this program only and the shutdown
// stays in order.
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
#include <sys/socket.h>
#include <sys/un.h>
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
    // so that a scan going back and forth between the FAT and the data keeps both. A
    // scan moving forward has the next windows asked for while it reads this one, so the
    // server reads and sends them meanwhile.
    struct window {
        std::vector<uint8_t> bytes;
        uint64_t at = 0, len = 0, used = 0;
        int64_t cookie = 0;        // its request still under way
    } w[7];
    uint64_t clock = 0;
    uint64_t seq = UINT64_MAX;     // where the last window filled on a miss ended
    uint64_t sincepoll = 0;        // bytes read out of the windows since replies were taken in
};

namespace {

constexpr size_t WINDOW = 1 << 20;       // a read-ahead window
constexpr size_t REQUEST = 8 << 20;      // the largest request sent at once (NBD caps them)
constexpr int AHEAD = 4;                 // windows asked for ahead of a scan moving forward
constexpr uint64_t TAKEIN = 64 << 10;    // bytes read out between looks for arrived replies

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

// The decimal digits of v into out (the child of fork may not call snprintf).
void putnumber(char *out, long v) {
    char d[24];
    int n = 0;
    do d[n++] = (char)('0' + v % 10); while ((v /= 10) && n < 23);
    while (n) *out++ = d[--n];
    *out = 0;
}

// The watchdog, in the child of fork: only calls that are safe there. Never returns.
// The listening socket becomes the server's descriptor 3, as socket activation has it;
// pidslot, inside envp, is where the server's own pid is written (LISTEN_PID).
[[noreturn]] void watchdog(int rd, int logfd, int lsn, const char *exe, char *const argv[], char *const envp[],
                           char *pidslot, const char *sock, const char *dir) {
    setpgid(0, 0);
    defaultsignals();
    // Out of the way first: any of them may be 3, 4 or 5 already.
    int s2 = fcntl(lsn, F_DUPFD, 100), l2 = fcntl(logfd, F_DUPFD, 100), r2 = fcntl(rd, F_DUPFD, 100);
    dup2(s2, 3);
    dup2(l2, 4);
    dup2(r2, 5);
    if (close_range(6, ~0u, 0) != 0)
        for (int fd = 6; fd < 1024; fd++) close(fd);
    pid_t self = getpid();
    pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != self) _exit(127);
        int nul = open("/dev/null", O_RDONLY);
        if (nul >= 0) { dup2(nul, 0); close(nul); }
        dup2(4, 1);
        dup2(4, 2);
        close(4);
        close(5);
        putnumber(pidslot, (long)getpid());
        execve(exe, argv, envp);
        _exit(127);
    }
    close(3);
    close(4);
    bool gone = server < 0;
    while (!gone) {
        struct pollfd p = {5, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) break;   // closed (or written to): stop
        int st;
        if (waitpid(server, &st, WNOHANG) == server) gone = true;
    }
    if (!gone) {
        kill(server, SIGTERM);            // qemu-nbd flushes the image and exits
        // Looked for often at first (a server with nothing to flush ends at once), then
        // every 50 ms; after a minute no more waiting.
        for (int waited = 0, step = 1; waited < 60000; waited += step, step = step < 50 ? step * 2 : 50) {
            int st;
            if (waitpid(server, &st, WNOHANG) == server) { gone = true; break; }
            sleepms(step);
        }
        if (!gone) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
    }
    // Gone already unless this program ended before the connection stood.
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

// Waits for a window's request to be answered: MEDIA_OK, or a failure (the window empty).
int settle(nbdconn *c, nbdconn::window &x) {
    while (x.cookie) {
        int r = nbd_aio_command_completed(c->h, x.cookie);
        if (r == 1) x.cookie = 0;
        else if (r < 0 || nbd_poll(c->h, -1) < 0) {
            x.cookie = 0;
            x.len = 0;
            return MEDIA_READFAULT;
        }
    }
    return MEDIA_OK;
}

// Replies that have arrived are taken in without waiting, so the server, never blocked on
// a full socket, goes on sending the windows asked for ahead. Only when a reply is owed
// and bytes are there: woken with nothing owed, the connection would sit waiting for a
// reply that never comes, with every later request queued behind it.
void takein(nbdconn *c) {
    if (nbd_aio_in_flight(c->h) <= 0) return;
    struct pollfd p = {nbd_aio_get_fd(c->h), POLLIN, 0};
    if (p.fd >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) nbd_aio_notify_read(c->h);
}

// The window to fill next: never one under way or the one in use, else the least recently used.
nbdconn::window *victim(nbdconn *c, const nbdconn::window *keep) {
    nbdconn::window *v = nullptr;
    for (nbdconn::window &x : c->w)
        if (!x.cookie && &x != keep && (!v || x.used < v->used)) v = &x;
    return v;
}

nbdconn::window *covering(nbdconn *c, uint64_t at, size_t n) {
    for (nbdconn::window &x : c->w)
        if (at >= x.at && at + n <= x.at + x.len) return &x;
    return nullptr;
}

// The windows after cur, up to AHEAD of them, asked for (or already there).
void askahead(disk &dk, nbdconn *c, const nbdconn::window *cur) {
    uint64_t end = dk.base + dk.length;
    uint64_t next = cur->at + cur->len;
    for (int k = 0; k < AHEAD && next < end; k++) {
        uint64_t len = end - next < WINDOW ? end - next : WINDOW;
        if (!covering(c, next, (size_t)len)) {
            nbdconn::window *v = victim(c, cur);
            if (!v) return;
            v->bytes.resize(WINDOW);
            int64_t ck = nbd_aio_pread(c->h, v->bytes.data(), (size_t)len, next, NBD_NULL_COMPLETION, 0);
            if (ck < 0) return;
            v->at = next;
            v->len = len;
            v->cookie = ck;
            v->used = ++c->clock;
        }
        next += len;
    }
}

// The first windows of the disk (its boot record, its FATs), read in one request larger
// than any later one. The server's allocator maps a fresh buffer for every large request
// (faulted in and zeroed page by page) until it has once given one back of a size; after
// this one the windows' requests come from its heap. That was a third of a scan's time.
void prime(disk &dk) {
    nbdconn *c = dk.nbd;
    constexpr int N = 4;
    static_assert(N < std::size(nbdconn{}.w), "the prime leaves windows to the scan");
    uint64_t len = dk.length < N * WINDOW ? dk.length : N * WINDOW;
    std::vector<uint8_t> head((size_t)len);
    if (!len || rawread(c, 0, (size_t)len, head.data()) != MEDIA_OK) return;
    for (int k = 0; k < N && (uint64_t)k * WINDOW < len; k++) {
        nbdconn::window &w = c->w[k];
        w.at = (uint64_t)k * WINDOW;
        w.len = len - w.at < WINDOW ? len - w.at : WINDOW;
        w.bytes.assign(head.begin() + (long)w.at, head.begin() + (long)(w.at + w.len));
        w.bytes.resize(WINDOW);
        w.used = ++c->clock;
        c->seq = w.at + w.len;
    }
}

int nread(disk &dk, uint64_t at, size_t n, void *buf) {
    nbdconn *c = dk.nbd;
    uint8_t *out = static_cast<uint8_t *>(buf);
    if (n > WINDOW / 2) return rawread(c, at, n, out);
    nbdconn::window *w = covering(c, at, n);
    if (w && w->cookie) {
        if (int rc = settle(c, *w)) return rc;
        askahead(dk, c, w);
    } else if (!w) {
        w = victim(c, nullptr);
        if (!w) {                  // all under way: wait for the oldest
            w = &c->w[0];
            for (nbdconn::window &x : c->w)
                if (x.used < w->used) w = &x;
            if (int rc = settle(c, *w)) return rc;
        }
        uint64_t start, len;
        disk_window(at, n, dk.base + dk.length, WINDOW, &start, &len);
        w->bytes.resize(WINDOW);
        w->len = 0;
        if (int rc = rawread(c, start, (size_t)len, w->bytes.data())) return rc;
        w->at = start;
        w->len = len;
        if (start == c->seq) askahead(dk, c, w);
        c->seq = start + len;
    }
    w->used = ++c->clock;
    std::memcpy(out, w->bytes.data() + (at - w->at), n);
    if ((c->sincepoll += n) >= TAKEIN) {
        c->sincepoll = 0;
        takein(c);
    }
    return MEDIA_OK;
}

int nput(disk &dk, uint64_t at, size_t n, const void *buf) {
    nbdconn *c = dk.nbd;
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    // A read under way may be answered with the bytes before this write or after it.
    for (nbdconn::window &w : c->w) settle(c, w);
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

namespace {

// The listening socket at path (CLOEXEC: the watchdog hands it on by dup2), or -1.
int listener(const char *path, struct sockaddr_un *addr) {
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    size_t n = strlen(path);
    if (n >= sizeof addr->sun_path) return -1;   // makedir leaves room: never here
    memcpy(addr->sun_path, path, n + 1);
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (bind(s, (struct sockaddr *)addr, sizeof *addr) != 0 || listen(s, 1) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The environment the server starts with: this program's, but for socket activation's
// variables, which are set for it (LISTEN_PID's value written in by the child).
struct serverenv {
    std::vector<std::string> keep;
    char pid[40] = "LISTEN_PID=";
    char fds[16] = "LISTEN_FDS=1";
    std::vector<char *> envp;
    serverenv() {
        for (char **e = environ; e && *e; e++)
            if (strncmp(*e, "LISTEN_", 7) != 0) keep.push_back(*e);
        for (std::string &k : keep) envp.push_back(k.data());
        envp.push_back(pid);
        envp.push_back(fds);
        envp.push_back(nullptr);
    }
    char *pidslot() { return pid + strlen("LISTEN_PID="); }
};

double seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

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
    struct sockaddr_un addr;
    int lsn = listener(sock, &addr);
    int logfd = lsn < 0 ? -1 : open(logname, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int pp[2] = {-1, -1};
    if (logfd < 0 || pipe2(pp, O_CLOEXEC) != 0) {
        snprintf(err, errlen, "cannot start qemu-nbd: %s", strerror(errno));
        if (lsn >= 0) close(lsn);
        if (logfd >= 0) close(logfd);
        unlink(logname);
        unlink(sock);
        rmdir(dir);
        return 1;
    }
    std::string f = std::string("--format=") + fmt;
    std::vector<char *> argv = {(char *)"qemu-nbd", f.data()};
    if (!writable) argv.push_back((char *)"--read-only");
    argv.push_back((char *)"--");
    argv.push_back(rp);
    argv.push_back(nullptr);
    serverenv env;
    pid_t w = fork();
    if (w == 0) watchdog(pp[0], logfd, lsn, exe, argv.data(), env.envp.data(), env.pidslot(), sock, dir);
    close(pp[0]);
    // The one connection waits in the listener's queue until the server, the image open,
    // takes it; after that nothing needs the names any more.
    int cs = w < 0 ? -1 : socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool linked = cs >= 0 && connect(cs, (struct sockaddr *)&addr, sizeof addr) == 0;
    int why_errno = errno;
    close(lsn);
    unlink(sock);
    unlink(logname);               // the server keeps writing into it
    rmdir(dir);
    nbdconn *c = new nbdconn;
    c->watch = w;
    c->stop = pp[1];
    if (!linked) {
        snprintf(err, errlen, "cannot start qemu-nbd: %s", strerror(why_errno));
        if (cs >= 0) close(cs);
        close(logfd);
        stopserver(c);
        delete c;
        return 1;
    }
    // The handshake is answered once the server has opened the image; a server that
    // cannot open it ends, and the waiting connection is refused with it.
    std::string why;
    nbd_handle *h = nbd_create();
    if (!h || nbd_aio_connect_socket(h, cs) != 0) {
        if (!h) close(cs);
        why = h ? nbd_get_error() : "libnbd could not be loaded";
    } else {
        double start = seconds();
        while (!nbd_aio_is_ready(h)) {
            if (nbd_aio_is_dead(h) || nbd_aio_is_closed(h) || nbd_poll(h, 100) < 0) {
                why = "the server did not start";
                break;
            }
            if (seconds() - start > 60) {   // the machine is stuck
                why = "qemu-nbd did not answer";
                break;
            }
        }
    }
    if (why.empty()) {
        c->h = h;
    } else {
        if (h) nbd_close(h);
        stopserver(c);             // waits for the server's end: its log is complete
        if (why == "the server did not start") why = serversaid(logfd);
    }
    close(logfd);
    if (!c->h) {
        delete c;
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
    prime(dk);
    return 0;
}
