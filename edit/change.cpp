// The change editor: one location a line (offset, byte in hex, byte as a character), then
// a short command. Every store goes straight into the buffer; nothing is kept to undo.
#include "edit/change.h"
#include "edit/hexpair.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/track.h"

namespace {

enum { TEXTMAX = 63 };          // characters of one text entry

// The editor's state for one call.
struct {
    uint8_t *buf;
    uint16_t len;
    uint16_t pos;               // the current location, 0 .. len - 1
    int radix;
    int locwidth;               // digits of a location
    int tracked;                // locations shown and typed as offsets in the tracked file
    int textmore;               // the last text filled its entry: go on with another
} ed;

int ishex(int k)
{
    return (k >= '0' && k <= '9') || (k >= 'A' && k <= 'F') || (k >= 'a' && k <= 'f');
}

int isletter(int k)
{
    return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
}

// ---- the location line and the prompt -------------------------------------------------------
void showloc()
{
    uint8_t b = ed.buf[ed.pos];
    int printable = b >= 0x20 && b <= 0x7E, control = b < 0x20 || b == 0x7F;
    if (ed.tracked) {
        cprint(ed.radix == 10 ? "\n%08ld: " : "\n%06lx: ", (long)(trackoffset() + ed.pos));
        cprint("%02x ", b);
        if (printable)
            cprint("'%c'  ", b);
        else if (control)
            cprint("^%c   ", b + 0x40);
        else
            cprint("     ");
        return;
    }
    cputc('\n');
    putnumz(ed.pos, ed.locwidth, ed.radix);
    cputc(':');
    cputc(' ');
    putnumz(b, 2, 16);
    cputc(' ');
    if (printable) {
        cputc('\'');
        cputc(b);
        cputc('\'');
    } else if (control) {
        cputc('^');
        cputc((uint8_t)(b + 0x40));
        cputc(' ');
    } else {
        cprint("   ");
    }
    cprint("  ");
}

int asklocat(uint16_t len, int radix, uint16_t *loc, int tracked)
{
    if (!tracked)
        return getnum(loc, len, radix);
    uint32_t base = trackoffset(), v = 0;
    int r = getlong(&v, base + len, radix);
    if (r == 1)
        *loc = v < base ? 0 : (uint16_t)(v - base);
    return r;
}

}  // namespace

int askloc(uint16_t len, int radix, uint16_t *loc)
{
    return asklocat(len, radix, loc, tracking);
}

// ---- moves and stores -------------------------------------------------------------------------
namespace {

void advance()
{
    if (++ed.pos >= ed.len) {
        cputc('\n');
        ed.pos = 0;
    }
}

void store(uint8_t v)
{
    ed.buf[ed.pos] = v;
    advance();
}

// The second digit after an echoed first one d1; CR makes d1 the only digit.
// 0 when the key is neither a digit nor CR.
int hexvalue(int d1, uint8_t *v)
{
    int d2 = cgetkey();
    if (d2 != '\r' && !ishex(d2))
        return 0;
    if (d2 != '\r')
        cputc(d2);
    *v = hexpair(d1, d2);
    return 1;
}

// The key after an echoed apostrophe, taken as it is; 0 for a control character.
int charvalue(uint8_t *v)
{
    int k = cgetkey();
    if (k < 0x20)
        return 0;
    cputc(k);
    *v = (uint8_t)k;
    return 1;
}

// The letter after an echoed caret as a control character; 0 for any other key.
int ctrlvalue(uint8_t *v)
{
    int k = cgetkey();
    if (!isletter(k))
        return 0;
    if (k >= 'a')
        k -= 0x20;
    cputc(k);
    *v = (uint8_t)(k - 0x40);
    return 1;
}

// ---- the commands -----------------------------------------------------------------------------
void storechar(int key)
{
    uint8_t v;
    cputc(key);
    if (charvalue(&v))
        store(v);
}

void storectrl(int key)
{
    uint8_t v;
    cputc(key);
    if (ctrlvalue(&v))
        store(v);
}

void storetext(int key)
{
    char text[TEXTMAX + 1];
    cputc(key);
    ed.textmore = 0;
    int n = getinput(text, TEXTMAX, IN_FIND);
    for (int i = 0; i < n; i++) {
        ed.buf[ed.pos] = (uint8_t)text[i];
        ed.pos = (uint16_t)((ed.pos + 1u) % ed.len);
    }
    // A full entry may have cut the text short: the rest goes into another one.
    if (n == TEXTMAX)
        ed.textmore = 1;
}

void next(int)
{
    advance();
}

void previous(int)
{
    if (ed.pos == 0) {
        cputc('\n');
        ed.pos = ed.len;
    }
    ed.pos--;
}

void first(int)
{
    ed.pos = 0;
}

void gotoloc(int key)
{
    uint16_t loc = 0;
    cputc(key);
    if (asklocat(ed.len, ed.radix, &loc, ed.tracked) == 1 && loc < ed.len)
        ed.pos = loc;
}

// Forward from the location after the current one, round to the one before it.
void search(int key)
{
    uint8_t v;
    cputc(key);
    int k = cgetkey();
    if (k == '^') {
        cputc(k);
        if (!ctrlvalue(&v))
            return;
    } else if (k == '\'') {
        cputc(k);
        if (!charvalue(&v))
            return;
    } else if (ishex(k)) {
        cputc(k);
        if (!hexvalue(k, &v))
            return;
    } else {
        v = ed.buf[ed.pos];
    }
    for (uint32_t i = 1; i < ed.len; i++) {
        uint16_t p = (uint16_t)((ed.pos + i) % ed.len);
        if (ed.buf[p] == v) {
            ed.pos = p;
            return;
        }
    }
}

// The value and the count are hexadecimal whatever the radix; the location stays.
void fill(int key)
{
    uint16_t x1, n;
    cputc(key);
    if (getnum(&x1, 0xFF, 16) != 1)
        return;
    cputc(',');
    if (getnum(&n, ed.len, 16) != 1)
        return;
    for (uint32_t i = 0; i < n; i++)
        ed.buf[(ed.pos + i) % ed.len] = (uint8_t)x1;
}

void replace(int key)
{
    uint16_t x1, x2;
    cputc(key);
    if (getnum(&x1, 0xFF, 16) != 1)
        return;
    cputc(',');
    if (getnum(&x2, 0xFF, 16) != 1 || x1 == x2)
        return;
    for (uint32_t i = 0; i < ed.len; i++)
        if (ed.buf[i] == x1)
            ed.buf[i] = (uint8_t)x2;
}

const char *const helptext[] = {
    "\n\n\txx     enter hex value xx",
    "\n\t'c     enter ASCII char c",
    "\n\t^c     enter control char c",
    "\n\t\"s     enter string s",
    "\n\tCR/SP  next location",
    "\n\tBS     previous location",
    "\n\tTAB    goto location 00",
    "\n\t=n     goto location n",
    "\n\t\\xx    goto hex value xx",
    "\n\t\\'c    goto char c",
    "\n\t\\^c    goto control char c",
    "\n\t-x1,x2 write x1, x2 times",
    "\n\t+x1,x2 replace all x1, with x2",
    "\n\t.|ESC  end\n",
};
static_assert(sizeof helptext / sizeof helptext[0] == 14, "help lines");

void help(int)
{
    for (const char *t : helptext)
        cprint("%s", t);
}

struct changecmd {
    int key;
    void (*run)(int key);
};
// key, command (hexadecimal digits store a value; "." and Esc end the editor)
const changecmd changecmds[] = {
    {'\'', storechar}, {'^', storectrl}, {'"', storetext},
    {'\r', next}, {' ', next}, {0x08, previous}, {'\t', first},
    {'=', gotoloc}, {'\\', search}, {'-', fill}, {'+', replace},
    {'/', help}, {'?', help},
};
static_assert(sizeof changecmds / sizeof changecmds[0] == 13, "change commands");

// 1 when the key ends the editor.
int runcmd(int key)
{
    if (key == '.' || key == 0x1B)
        return 1;
    if (ishex(key)) {
        uint8_t v;
        cputc(key);
        if (hexvalue(key, &v))
            store(v);
        return 0;
    }
    for (const changecmd &c : changecmds)
        if (c.key == key) {
            c.run(key);
            break;
        }
    return 0;
}

// ---- the editor ---------------------------------------------------------------------------------
int edit(uint8_t *buf, uint16_t len, int radix, int tracked)
{
    if (len == 0)
        return 0;
    ed.buf = buf;
    ed.len = len;
    ed.pos = 0;
    ed.radix = radix;
    ed.tracked = tracked;
    uint16_t loc = 0;
    int r = asklocat(len, radix, &loc, tracked);
    if (r == IN_CANCEL)
        return 0;
    if (r == 1 && loc < len)
        ed.pos = loc;
    ed.locwidth = ndigits(len, radix);
    cputc('\n');
    ed.textmore = 0;
    for (;;) {
        showloc();
        int key = ed.textmore ? '"' : cgetkey();
        if (runcmd(key)) {
            cputc('\n');
            return 1;
        }
    }
}

}  // namespace

int changeedit(uint8_t *buf, uint16_t len, int radix)
{
    return edit(buf, len, radix, tracking);
}

// The file buffer holds no file's bytes at their file offsets, so its locations are
// always its own, tracked file or not.
void changefilebuf(int)
{
    if (filebuflen == 0)
        return;
    if (setval("display"))
        cprint(" change file buffer from ");
    edit(filebuf, filebuflen, setval("radix"), 0);
}
