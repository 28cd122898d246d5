// The ncursesw renderer: the cell model drawn as code page 437 glyphs, only the lines that
// changed, at most every 30 ms while output streams and before every key read. Input is
// read as raw bytes from the same terminal and decoded by our own table (keydecode).
#include "platform/bios/termdev.h"
#include "platform/bios/term.h"
#include "platform/bios/cp437.h"
#include "platform/bios/keydecode.h"
#include "platform/bios/screen.h"
#include "platform/bios/screenlog.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const long FRAME_NS = 30 * 1000000L;
const char META_SAVE_ON[] = "\033[?1036s\033[?1036h";   // xterm: Alt sends Esc, not a meta byte
const char META_RESTORE[] = "\033[?1036r";

struct {
    int active = 0, suspended = 0;
    int fd = -1;
    FILE *file = nullptr;
    SCREEN *sp = nullptr;
    struct termios saved;
    uint8_t shadow[SCR_MAXROWS][SCR_COLS * 2];
    int valid = 0;                       // shadow matches the terminal
    long frames = 0;
    long long last = 0;                  // ns of the last frame
    long long mingap = -1;
    char restore[256];                   // what gives the modes back, for a signal handler
    size_t restorelen = 0;
} T;

volatile sig_atomic_t gotwinch = 0;

long long nowns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void putraw(const char *s, size_t n) {
    while (n > 0) {
        ssize_t w = write(T.fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= (size_t)w;
    }
}

// A terminfo string, or null when the terminal has none.
const char *cap(const char *name) {
    char *s = tigetstr(name);
    return s && s != (char *)-1 ? s : nullptr;
}

void addcap(const char *name) {
    const char *s = cap(name);
    if (!s) return;
    size_t n = std::strlen(s);
    if (T.restorelen + n < sizeof T.restore) {
        std::memcpy(T.restore + T.restorelen, s, n);
        T.restorelen += n;
    }
}

void onwinch(int) { gotwinch = 1; }

void ring() {
    if (T.active && !T.suspended) beep();
}

void resized() {
    gotwinch = 0;
    struct winsize ws;
    if (ioctl(T.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    T.valid = 0;
}

bool utf8locale() {
    const char *cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

int term_open(int *rows) {
    if (T.active) return 0;
    const char *tn = std::getenv("TERM");
    if (!tn || !*tn || std::strcmp(tn, "dumb") == 0) return 1;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 1;
    if (!isatty(fd) || tcgetattr(fd, &T.saved) != 0) { close(fd); return 1; }
    // Glyphs need a UTF-8 locale; only the character type is taken from the user.
    if (!std::setlocale(LC_CTYPE, "") || !utf8locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
    set_escdelay(25);
    FILE *f = fdopen(fd, "r+");
    if (!f) { close(fd); return 1; }
    SCREEN *sp = newterm(tn, f, f);
    if (!sp) { fclose(f); return 1; }
    T.fd = fd;
    T.file = f;
    T.sp = sp;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, TRUE);
    // Keypad application mode (smkx; curses gives it back, rmkx, when it leaves): the
    // keypad's Enter then sends its own sequence, and LF is Ctrl-J. Our decoder reads
    // the bytes; curses never reads a key.
    keypad(stdscr, TRUE);
    keydecode_f11shifted(keyf11shifted(cap("kf11"), cap("kf13")));
    T.restorelen = 0;
    addcap("rmkx");
    addcap("sgr0");
    addcap("cnorm");
    addcap("rmcup");
    std::memcpy(T.restore + T.restorelen, META_RESTORE, sizeof META_RESTORE - 1);
    T.restorelen += sizeof META_RESTORE - 1;
    putraw(META_SAVE_ON, sizeof META_SAVE_ON - 1);

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onwinch;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);

    *rows = LINES >= SCR_MINROWS && LINES <= SCR_MAXROWS ? LINES : SCR_MINROWS;
    T.active = 1;
    T.suspended = 0;
    T.valid = 0;
    T.frames = 0;
    T.last = 0;
    T.mingap = -1;
    scr.tick = term_tick;
    scr.bell = ring;
    scr.frame = term_frame;
    return 0;
}

int term_active() { return T.active; }

void term_frame() {
    if (!T.active || T.suspended) return;
    if (gotwinch) resized();
    int rows = scr.rows < LINES ? scr.rows : LINES;
    int cols = SCR_COLS < COLS ? SCR_COLS : COLS;
    // A terminal lower than the screen shows the rows down to the cursor's, where the
    // output goes, not only the top ones.
    int top = rows > 0 && scr.row >= rows ? scr.row - rows + 1 : 0;
    cchar_t line[SCR_COLS];
    for (int r = 0; r < rows; r++) {
        const uint8_t *cells = scr.cells + (top + r) * SCR_COLS * 2;
        if (T.valid && std::memcmp(cells, T.shadow[r], SCR_COLS * 2) == 0) continue;
        for (int c = 0; c < cols; c++) {
            wchar_t wc[2] = {(wchar_t)cp437_uni[cells[2 * c]], 0};
            uint8_t a = cells[2 * c + 1];
            attr_t at = A_NORMAL;
            if (a & 0x08) at |= A_BOLD;
            if ((a & 0x70) && !(a & 0x07)) at |= A_REVERSE;
            setcchar(&line[c], wc, at, 0, nullptr);
        }
        mvadd_wchnstr(r, 0, line, cols);
        std::memcpy(T.shadow[r], cells, SCR_COLS * 2);
    }
    T.valid = 1;
    if (rows > 0 && scr.col < COLS) move(scr.row - top, scr.col);
    wnoutrefresh(stdscr);
    doupdate();
    long long now = nowns();
    if (T.frames > 0 && (T.mingap < 0 || now - T.last < T.mingap)) T.mingap = now - T.last;
    T.frames++;
    T.last = now;
    scr.dirty = 0;
}

void term_tick() {
    if (!scr.dirty || !T.active || T.suspended) return;
    if (nowns() - T.last >= FRAME_NS) term_frame();
}

int term_read(uint8_t *buf, size_t max, int timeout_ms) {
    if (!T.active || T.suspended) return -1;
    struct pollfd p = {T.fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (!(p.revents & POLLIN)) return -1;
    ssize_t n = read(T.fd, buf, max);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (n == 0) return -1;
    return (int)n;
}

void term_flushinput() {
    if (T.active && !T.suspended) tcflush(T.fd, TCIFLUSH);
}

long term_frames() { return T.frames; }

long long term_mingap() { return T.mingap; }

int term_escdelay() { return T.active ? get_escdelay() : 25; }

// The output of a line-by-line program stays on the console after it ends: leaving the
// alternate screen would take it away (the usage of /? among it), so the rows the log
// would end with are written again on the normal screen.
static void leavescreen() {
    int last = scr.row;
    for (int r = scr.rows - 1; r > last; r--) {
        char line[SCR_COLS * 4 + 1];
        if (slog_format(scr.cells + r * SCR_COLS * 2, line) > 0) { last = r; break; }
    }
    for (int r = 0; r <= last; r++) {
        char line[SCR_COLS * 4 + 2];
        size_t n = slog_format(scr.cells + r * SCR_COLS * 2, line);
        line[n++] = '\n';
        putraw(line, n);
    }
}

void term_close() {
    if (!T.active) return;
    if (!T.suspended) {
        putraw(META_RESTORE, sizeof META_RESTORE - 1);
        endwin();
    }
    tcsetattr(T.fd, TCSADRAIN, &T.saved);
    leavescreen();
    delscreen(T.sp);
    fclose(T.file);
    T.sp = nullptr;
    T.file = nullptr;
    T.fd = -1;
    T.active = T.suspended = 0;
    scr.tick = nullptr;
    scr.bell = nullptr;
    scr.frame = nullptr;
}

void term_emergency() {
    if (!T.active || T.fd < 0) return;
    tcsetattr(T.fd, TCSANOW, &T.saved);
    if (!T.suspended) putraw(T.restore, T.restorelen);
    T.active = 0;
}

void term_suspend() {
    if (!T.active || T.suspended) return;
    term_frame();
    putraw(META_RESTORE, sizeof META_RESTORE - 1);
    def_prog_mode();
    endwin();
    T.suspended = 1;
}

void term_resume() {
    if (!T.active || !T.suspended) return;
    T.suspended = 0;
    reset_prog_mode();
    refresh();
    keypad(stdscr, TRUE);                // the child had the keypad in numeric mode
    putraw(META_SAVE_ON, sizeof META_SAVE_ON - 1);
    clearok(curscr, TRUE);
    T.valid = 0;
    term_frame();
}
