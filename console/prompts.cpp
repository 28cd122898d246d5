// yes/no, the one-line editor, number entry in the current radix, the listing pause.
#include "console/prompts.h"
#include "console/console.h"
#include "console/keys.h"
#include "config/settings.h"
#include "platform/dos.h"
#include <cstdlib>

// An extended key arrives as 0 and then its scan code; a caller that only wants an answer
// drops both so that the scan code is not taken for the next key.
static int answerkey()
{
    int k = cgetkey();
    if (k == 0) cgetkey();
    return k;
}

int yesno(const char *prompt, int options)
{
    if (options & YN_START) savecursor(1);
    cprint("%s", prompt);
    cputc('?');
    cputc(' ');
    if (options & YN_BEHIND) savecursor(1);
    int k = answerkey();
    if (k >= 'A' && k <= 'Z') k += 'a' - 'A';
    if (k == 'y') {
        cprint("Yes");
        if (options) savecursor(0);
        if (options & YN_ERASE) eraseline();
        return 1;
    }
    cprint("No ");
    if (options) savecursor(0);
    return 0;
}

static int ishex(int k)
{
    return (k >= '0' && k <= '9') || (k >= 'A' && k <= 'F') || (k >= 'a' && k <= 'f');
}

int getinput(char *buf, int max, int mode)
{
    int count = 0, last = -1;
    savecursor(1);
    while (count < max) {
        int k = cgetkey();
        last = k;
        if (k == 0) {
            // a function or cursor key: neither it nor its scan code is text
            cgetkey();
            continue;
        }
        if (k == ',' && !(mode & IN_COMMA)) break;
        if (k == ' ' && !(mode & IN_BLANK)) break;
        if (k == K_ESC || k == CTRL('C')) {
            count = 0;
            break;
        }
        if (k == CTRL('U')) {
            if (count > 0) {
                savecursor(0);
                eraseline();
                count = 0;
            }
            continue;
        }
        if (k == K_ENTER) break;
        if (k == K_BS) {
            if (count > 0) {
                cputc('\b');
                cputc(' ');
                cputc('\b');
                count--;
            }
            continue;
        }
        if (mode == IN_DEC && !(k >= '0' && k <= '9')) continue;
        if (mode == IN_HEX && !ishex(k)) continue;
        if (!(mode & IN_CTRL) && (k < 0x20 || k == 0x7F)) continue;
        cputc(k);
        buf[count++] = (char)k;
    }
    buf[count] = 0;
    if (count > 0) return count;
    return last == K_ENTER ? IN_ENTER : IN_CANCEL;
}

int ndigits(uint16_t value, int radix)
{
    return nldigits(value, radix);
}

int nldigits(uint32_t value, int radix)
{
    uint32_t r = radix < 2 ? 10 : (uint32_t)radix;
    int digits = 1;
    while (value >= r) {
        value /= r;
        digits++;
    }
    return digits;
}

// The text is read as decimal in radix 10 and as hex in every other radix; the length
// is counted in the radix but never exceeds the entry buffer.
static int getvalue(unsigned long *v, uint32_t max, int radix, char *buf, int buflen)
{
    int len = nldigits(max, radix);
    if (len > buflen - 1) len = buflen - 1;
    int r = getinput(buf, len, radix == 10 ? IN_DEC : IN_HEX);
    if (r == IN_ENTER) return 0;
    if (r < 0) return IN_CANCEL;
    *v = strtoul(buf, nullptr, radix == 10 ? 10 : 16);
    return *v > max ? -1 : 1;
}

int getnum(uint16_t *result, uint16_t max, int radix)
{
    char buf[8];
    unsigned long v = 0;
    int r = getvalue(&v, max, radix, buf, sizeof buf);
    if (r == 1) *result = (uint16_t)v;
    return r;
}

int getlong(uint32_t *result, uint32_t max, int radix)
{
    char buf[12];
    unsigned long v = 0;
    int r = getvalue(&v, max, radix, buf, sizeof buf);
    if (r == 1) *result = (uint32_t)v;
    return r;
}

void more()
{
    savecursor(1);
    cprint("<more>");
    answerkey();
    savecursor(0);
    eraseline();
}

int listpoll()
{
    if (!dos_kbhit()) return 0;
    int k = answerkey();
    if (k == K_ESC) return 1;
    if (k == ' ') more();
    return 0;
}

void radixcmd()
{
    int hex = settings[ST_RADIX].value == 10;
    settings[ST_RADIX].value = hex ? 16 : 10;
    if (settings[ST_DISPLAY].value) cprint(" radix is now %s", hex ? "hex" : "dec");
}
