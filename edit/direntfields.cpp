// The field editors of the directory-entry editor: the resting place, the name and the
// extension, the attribute letters, the time and the date.
#include "edit/direntfields.h"
#include "console/console.h"
#include "display/display.h"
#include "platform/bios.h"
#include "platform/rtl.h"

uint16_t direntkey()
{
    return kbdcall(0x0000, 0, 0, 0);
}

namespace {

// The keys that leave any field as they are.
int leaves(uint16_t k)
{
    return k == KEY_ENTER || k == KEY_TAB || k == KEY_STAB || k == KEY_DOWN || k == KEY_UP;
}

void moveby(int d)
{
    int row, col;
    getcursor(&row, &col);
    setcursor(row, col + d);
}

// Right, and Left or Backspace, inside a field whose positions are 0..last: 1 when the
// cursor moved, -1 when the key leaves the field at its edge, 0 for any other key.
int cursorstep(uint16_t k, int *p, int last)
{
    int d = k == KEY_RIGHT ? 1 : k == KEY_LEFT || k == KEY_BS ? -1 : 0;
    if (!d)
        return 0;
    if (*p == (d > 0 ? last : 0))
        return -1;
    moveby(d);
    *p += d;
    return 1;
}

}  // namespace

// ---- field 0: a resting place before the name ----------------------------------------------
// Tab and Right do not lead into the fields of an entry that is not in use; Ctrl-Right does.
uint16_t restfield(const dirfield &, uint8_t *, int state)
{
    uint16_t k = direntkey();
    if (state != DIRENT_USED && (k == KEY_RIGHT || k == KEY_TAB))
        return 0;
    return k;
}

// ---- name and extension: overtype ----------------------------------------------------------
uint16_t textfield(const dirfield &f, uint8_t *e, int)
{
    int p = 0;
    for (;;) {
        uint16_t k = direntkey();
        int step = cursorstep(k, &p, f.len - 1);
        if (step < 0) {
            return k;
        } else if (step > 0) {
            continue;
        } else if (leaves(k)) {
            return k;
        } else if (k == KEY_ESC) {
            return 0;
        } else if ((int16_t)k <= 0x352F) {
            // Every key past "/" on the keyboard (the space bar, "?", the keypad, the
            // function keys) is refused, as are control characters, blank and 0xFF.
            uint8_t c = (uint8_t)k;
            if ((c < 0x21 || c > 0x7E) && (c < 0x80 || c > 0xFE))
                continue;
            e[f.offset + p] = c;
            cputc(c);
            if (++p == f.len)
                return KEY_RIGHT;
        }
    }
}

// ---- attribute letters (the entry line's): a blank toggles the letter under the cursor -----
uint16_t attrfield(const dirfield &, uint8_t *e, int)
{
    int volume = e[DE_ATTR] & ATTR_VOLUME, p = 0;
    for (;;) {
        uint16_t k = direntkey();
        if (leaves(k))
            return k;
        if (k == KEY_ESC)
            return 0;
        int step = cursorstep(k, &p, NATTRLETTERS - 1);
        if (step < 0) {
            return k;
        } else if (step > 0) {
            continue;
        } else if ((k & 0xFF) == ' ' && !volume && p != ATTRPOS_DIR) {
            // The directory and volume bits would change what the entry is, not how the
            // file is treated: they stay.
            e[DE_ATTR] ^= attrletters[p].bit;
            cputc(e[DE_ATTR] & attrletters[p].bit ? attrletters[p].letter : '_');
            moveby(-1);
        }
    }
}

// ---- time and date: three two-digit numbers, overtyped digit by digit ----------------------
namespace {

// Digit positions from the field's first column: 0 1 : 3 4 : 6 7.
struct numlayout {
    uint8_t offset;             // of the word in the entry
    wordpart part[3];           // in the order of the screen
    int lastright;              // Right at the last digit ends the field
    int yearpart;               // the part that is a year with a window, or -1
};
// offset, parts, Right at the end, year
const numlayout timelayout = {DE_TIME, {timeparts[TIME_HOUR], timeparts[TIME_MIN], timeparts[TIME_SEC2]}, 1, -1};
const numlayout datelayout = {DE_DATE, {dateparts[DATE_MONTH], dateparts[DATE_DAY], dateparts[DATE_YEAR]}, 0, 2};

int leftof(int p)
{
    return p - (p == 3 || p == 6 ? 2 : 1);
}

int rightof(int p)
{
    return p + (p == 1 || p == 4 ? 2 : 1);
}

// Years show as two digits, 1980 as 80 and 2005 as 05; typed ones are read with the
// window 80..99 = 1980..1999, 00..79 = 2000..2079.
int showyear(unsigned bits)
{
    return (int)((80 + bits) % 100);
}

unsigned yearbits(int yy)
{
    return (unsigned)(yy >= 80 ? yy - 80 : yy + 20);
}

// The cursor of a field of digits typed over: its place p among the columns, the step
// to the digit on either side, and whether Right at the last digit ends the field.
struct digitcursor {
    int p, last;
    int (*left)(int), (*right)(int);
    int lastright;
};

// The keys of a digit field that are not digits: 1 when the field ends with *out (0: the
// same field again), 0 when the key moved the cursor or does nothing, -1 for any other
// key (a digit, perhaps).
int digitkey(digitcursor &c, uint16_t k, uint16_t *out)
{
    *out = k;
    if (leaves(k))
        return 1;
    if (k == KEY_ESC) {
        *out = 0;
        return 1;
    }
    if (k == KEY_LEFT || k == KEY_BS) {
        if (c.p == 0)
            return k == KEY_LEFT ? 1 : 0;   // Backspace stays at the first digit
        c.p = c.left(c.p);
        return 0;
    }
    if (k == KEY_RIGHT) {
        if (c.p == c.last)
            return c.lastright ? 1 : 0;
        c.p = c.right(c.p);
        return 0;
    }
    return -1;
}

// After a digit: the next place, or 1 with *out Right when the last digit ends the field.
int digitnext(digitcursor &c, uint16_t *out)
{
    if (c.p != c.last) {
        c.p = c.right(c.p);
        return 0;
    }
    *out = KEY_RIGHT;
    return c.lastright;
}

uint16_t numfield(const numlayout &l, uint8_t *e)
{
    int row, c0;
    getcursor(&row, &c0);
    unsigned w = le16(e + l.offset);
    int num[3];
    for (int i = 0; i < 3; i++)
        num[i] = (int)partof(w, l.part[i]);
    // A year beyond 2079 is shown as two digits the window cannot read back: it is kept
    // as it was unless a digit of the year itself is typed.
    int yeartyped = 0;
    if (l.yearpart >= 0)
        num[l.yearpart] = showyear((unsigned)num[l.yearpart]);
    digitcursor cur{0, 7, leftof, rightof, l.lastright};
    for (;;) {
        setcursor(row, c0 + cur.p);
        uint16_t k = direntkey(), end = 0;
        int r = digitkey(cur, k, &end);
        if (r > 0)
            return end;
        int c = k & 0xFF;
        if (r == 0 || c < '0' || c > '9')
            continue;
        cputc(c);
        int p = cur.p, i = p / 3, d = c - '0';
        num[i] = p % 3 == 0 ? d * 10 + num[i] % 10 : num[i] / 10 * 10 + d;
        if (i == l.yearpart)
            yeartyped = 1;
        unsigned out = 0;
        for (int j = 0; j < 3; j++) {
            unsigned v = (unsigned)num[j];
            if (j == l.yearpart)
                v = yeartyped ? yearbits(num[j]) : w >> l.part[j].shift;
            out |= (v & l.part[j].mask) << l.part[j].shift;
        }
        putle16(e + l.offset, out);
        if (digitnext(cur, &end))
            return end;
    }
}

}  // namespace

uint16_t timefield(const dirfield &, uint8_t *e, int)
{
    return numfield(timelayout, e);
}

uint16_t datefield(const dirfield &, uint8_t *e, int)
{
    return numfield(datelayout, e);
}

// ---- FAT32's start cluster: nine digits, each stored at once -------------------------------
// The field is shown with its leading zeros while it is edited, so that every digit has
// its place; the value is stored as typed (up to 999,999,999), as the time's numbers are.
uint16_t clustfield(const dirfield &, uint8_t *e, int)
{
    enum { DIGITS = 9 };
    int row, c0;
    getcursor(&row, &c0);
    uint32_t v = direntstart(e);
    char text[DIGITS + 1];
    rt_snprintf(text, sizeof text, "%09lu", (unsigned long)(v % 1000000000u));
    cprint("%s", text);
    digitcursor cur{0, DIGITS - 1, [](int p) { return p - 1; }, [](int p) { return p + 1; }, 0};
    for (;;) {
        setcursor(row, c0 + cur.p);
        uint16_t k = direntkey(), out = 0;
        int r = digitkey(cur, k, &out);
        if (r > 0)
            return out;
        int c = k & 0xFF;
        if (r == 0 || c < '0' || c > '9')
            continue;
        cputc(c);
        text[cur.p] = (char)c;
        uint32_t n = 0;
        for (int i = 0; i < DIGITS; i++)
            n = n * 10 + (uint32_t)(text[i] - '0');
        putle16(e + DE_CLUST, n & 0xFFFF);
        putle16(e + DE_CLUSTHI, n >> 16);
        digitnext(cur, &out);
    }
}
