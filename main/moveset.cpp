// 's': the track, sector-in-track and head entered in one line, each field prefilled
// with the current value.
#include "main/commands.h"
#include "main/moveutil.h"
#include "console/keys.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/position.h"
#include "main/state.h"

namespace {

// label      digits
struct posfield { const char *label; int digits; };
const posfield posfields[] = {
    {" track ", 3},
    {" sector ", 2},
    {" head ", 1},
};
static_assert(sizeof posfields / sizeof posfields[0] == 3);

enum { F_NEXT, F_LAST, F_ABANDON, F_FAT, F_BOOT };

int digitval(int ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    return 99;
}

// Whether a key is taken as a digit: in radix 10 and 16 only its digits; in any other
// radix every key (the conversion stops at the first that is no digit of it).
int takes(int ch, int radix)
{
    if (radix == 10) return ch >= '0' && ch <= '9';
    if (radix == 16) return digitval(ch) < 16;
    return 1;
}

// The digits read as a number in the radix, up to the first that is no digit of it.
uint32_t convert(const char *text, int radix)
{
    uint32_t v = 0;
    for (; *text; text++) {
        int d = digitval((unsigned char)*text);
        if (d >= radix) break;
        v = v * (uint32_t)radix + (uint32_t)d;
    }
    return v;
}

// Reads one field without echo except for its digits. On F_NEXT or F_LAST *value is
// replaced when digits were typed.
int readfield(int first, int digits, uint32_t *value, int radix)
{
    char text[4] = {0};
    int n = 0;
    while (n < digits) {
        int k = cgetkey();
        if (k == 0) {           // an extended key: its scan code is dropped too
            cgetkey();
            continue;
        }
        if (k == K_ENTER)
            return n ? (*value = convert(text, radix), F_LAST) : F_LAST;
        if (k == ' ' || k == ',')
            break;
        if (k == K_ESC || k == CTRL('C'))
            return F_ABANDON;
        if (k == K_BS) {
            if (n > 0) {
                text[--n] = 0;
                cprint("\b \b");
            }
            continue;
        }
        if (first && n == 0 && (k == 'f' || k == 'b')) {
            cputc(k);
            return k == 'f' ? F_FAT : F_BOOT;
        }
        if (!takes(k, radix))
            continue;
        cputc(k);
        text[n++] = (char)k;
        text[n] = 0;
    }
    if (n)
        *value = convert(text, radix);
    return F_NEXT;
}

} // namespace

void setposition(int)
{
    int radix = setval("radix");
    uint32_t v[3] = {track, tracksec, head};
    for (int i = 0; i < 3; i++) {
        if (setval("display"))
            cprint("%s", posfields[i].label);
        else if (i > 0)
            cputc(',');
        int r = readfield(i == 0, posfields[i].digits, &v[i], radix);
        if (r == F_ABANDON)
            return;
        if (r == F_FAT || r == F_BOOT) {
            diskio(SET_SECTOR, r == F_FAT ? diskinfo.ressecs : 0, secbuf);
            return;
        }
        if (r == F_LAST)
            break;
    }
    // Values off the drive keep the current ones.
    uint16_t t = v[0] > diskinfo.maxtrack ? track : (uint16_t)v[0];
    uint16_t r = v[1] == 0 || v[1] > diskinfo.tracksecs ? tracksec : (uint16_t)v[1];
    uint16_t h = v[2] >= diskinfo.nheads ? head : (uint16_t)v[2];
    if (t == track && r == tracksec && h == head)
        return;
    diskio(SET_SECTOR, (int32_t)chssector(t, r, h), secbuf);
}
