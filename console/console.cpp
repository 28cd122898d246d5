// The three console back-ends and the cursor and line primitives.
#include "console/console.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstdarg>
#include <cstring>

cprint_fn cprint = nullptr;
cgetkey_fn cgetkey = nullptr;
cputc_fn cputc = nullptr;

static int curmode = 0;
static uint16_t cursorslot = 0;     // row << 8 | column
static char fillbuf[FILLLEN];

// ---- key read (all modes): DOS console input without echo ---------------------------------
static int dosgetkey()
{
    return dos_getch() & 0xFF;
}

// ---- mode 0: the run-time library's standard output stream ---------------------------------
static int rtlprint(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = rt_vfprintf(rt_stdout, fmt, ap);
    va_end(ap);
    return n;
}

static int rtlputc(int ch)
{
    rt_fputc(ch & 0xFF, rt_stdout);
    return ch;
}

// ---- mode 1: DOS character output; LF goes out as LF CR, 0xFF is dropped -------------------
static int dosputc(int ch)
{
    uint8_t c = (uint8_t)ch;
    if (c == 0xFF) return ch;
    dos_putc(c);
    if (c == '\n') dos_putc('\r');
    return ch;
}

// ---- mode 2: BIOS teletype; CR before LF, tabs to the next multiple of 8 -------------------
static int biosputc(int ch)
{
    uint8_t c = (uint8_t)ch;
    if (c == '\n') {
        bios_teletype('\r');
        bios_teletype('\n');
    } else if (c == '\t') {
        uint8_t row, col;
        bios_getcursor(&row, &col);
        for (int n = 8 - col % 8; n > 0; n--) bios_teletype(' ');
    } else {
        bios_teletype(c);
    }
    return ch;
}

// Modes 1 and 2 format into a 128-byte buffer (longer output is cut at 127 characters)
// and pass each character to the mode's character output.
static int bufprint(cputc_fn out, const char *fmt, va_list ap)
{
    char buf[FMTLEN];
    int n = rt_vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return n;
    if (n > FMTLEN - 1) n = FMTLEN - 1;
    for (int i = 0; i < n; i++) out((unsigned char)buf[i]);
    return n;
}

static int dosprint(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = bufprint(dosputc, fmt, ap);
    va_end(ap);
    return n;
}

static int biosprint(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = bufprint(biosputc, fmt, ap);
    va_end(ap);
    return n;
}

void setio(int mode)
{
    cgetkey = dosgetkey;
    if (mode == 1) {
        cprint = dosprint;
        cputc = dosputc;
    } else if (mode == 2) {
        cprint = biosprint;
        cputc = biosputc;
    } else {
        mode = 0;
        cprint = rtlprint;
        cputc = rtlputc;
    }
    curmode = mode;
}

int iomode()
{
    return curmode;
}

void consolereset()
{
    cprint = nullptr;
    cgetkey = nullptr;
    cputc = nullptr;
    curmode = 0;
    cursorslot = 0;
    fillbuf[0] = 0;
}

// ---- output helpers ---------------------------------------------------------------------------
char *fillstr(int count, int ch)
{
    if (count > FILLLEN - 1) count = FILLLEN - 1;
    if (count < 0) count = 0;
    memset(fillbuf, ch, (size_t)count);
    fillbuf[count] = 0;
    return fillbuf;
}

void center(const char *text)
{
    // Unsigned on purpose: a text wider than the screen gives a huge margin, cut to 79.
    uint16_t margin = (uint16_t)(80 - strlen(text)) / 2;
    cprint("%s%s\n", fillstr(margin, ' '), text);
}

void printlist(const char *const *list)
{
    for (; *list; list++) cprint("%s\n", *list);
}

void printkeep(const char *text)
{
    savecursor(1);
    cprint("%s", text);
    savecursor(0);
}

// ---- cursor ---------------------------------------------------------------------------------------
uint16_t cursorpos()
{
    uint16_t dx = 0;
    vidcall(0x0300, 0, 0, 0, &dx);
    return dx;
}

void setcursor(int row, int col)
{
    vidcall(0x0200, 0, 0, (uint16_t)(((row & 0xFF) << 8) | (col & 0xFF)));
}

void getcursor(int *row, int *col)
{
    uint16_t pos = cursorpos();
    *row = (int8_t)(pos >> 8);
    *col = pos & 0xFF;
}

int savecursor(int flag)
{
    if (flag) cursorslot = cursorpos();
    else setcursor(cursorslot >> 8, cursorslot & 0xFF);
    return cursorslot;
}

void eraseline()
{
    vidcall(0x0A00 | ' ', 0, 79, 0);
}

// ---- register-level shims ----------------------------------------------------------------------
uint16_t vidcall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t *dxout)
{
    uint8_t al = ax & 0xFF;
    switch (ax >> 8) {
    case 0x02:
        bios_setcursor(dx >> 8, dx & 0xFF);
        break;
    case 0x03: {
        uint8_t row, col;
        bios_getcursor(&row, &col);
        if (dxout) *dxout = (uint16_t)(row << 8 | col);
        break;
    }
    case 0x09: {
        // count cells from the cursor; the cursor stays where it was
        uint8_t row, col;
        bios_getcursor(&row, &col);
        for (uint16_t i = 0; i < cx && col + i < 80; i++) {
            bios_setcursor(row, (uint8_t)(col + i));
            bios_writechar(al, bx & 0xFF);
        }
        bios_setcursor(row, col);
        break;
    }
    case 0x0A:
        bios_writeglyph(al, cx);
        break;
    case 0x0E:
        bios_teletype(al);
        break;
    case 0x0F:
        return 0x5003;          // 80 columns, colour text mode
    default:
        break;
    }
    return ax;
}

uint16_t kbdcall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    (void)bx; (void)cx; (void)dx;
    switch (ax >> 8) {
    case 0x00:
        return bios_getkey();
    case 0x01:
        return dos_kbhit() ? 1 : 0;
    default:
        return ax;
    }
}
