// The directory-entry editor: the entries of a directory sector one at a time on the
// entry line of the directory display, edited field by field in place on the screen.
// Every change goes into the buffer at once; only the write command puts it on the disk.
#include "edit/direntedit.h"
#include "edit/direntfields.h"
#include "console/console.h"
#include "console/prompts.h"
#include "display/display.h"
#include "diskio/diskinfo.h"
#include "platform/bios.h"

namespace {

enum { NFIELDS = 6, NFIELDS32 = 7 };

// column, editor, bytes of a text field (offset, length)
const dirfield fields[NFIELDS32] = {
    {4, restfield, 0, 0},
    {9, textfield, DE_NAME, 8},
    {18, textfield, DE_EXT, 3},
    {24, attrfield, 0, 0},
    {32, timefield, 0, 0},
    {43, datefield, 0, 0},
    {52, clustfield, 0, 0},     // FAT32 only: the start cluster, both words
};

enum { PREVFIELD, NEXTFIELD, PREVENTRY, NEXTENTRY, END, HELP, GOTOENTRY, FINDNAME, STAY };

struct keycmd {
    uint16_t key;
    int cmd;
};
// BIOS key code, command; any other key counts by its character
const keycmd keycmds[] = {
    {KEY_STAB, PREVFIELD}, {KEY_LEFT, PREVFIELD}, {KEY_CLEFT, PREVFIELD},
    {KEY_TAB, NEXTFIELD}, {KEY_RIGHT, NEXTFIELD}, {KEY_CRIGHT, NEXTFIELD},
    {KEY_UP, PREVENTRY}, {KEY_BS, PREVENTRY},
    {KEY_DOWN, NEXTENTRY}, {KEY_ENTER, NEXTENTRY},
    {KEY_ESC, END},
};
static_assert(sizeof keycmds / sizeof keycmds[0] == 11, "entry editor keys");

int command(uint16_t key)
{
    for (const keycmd &k : keycmds)
        if (k.key == key)
            return k.cmd;
    int c = key & 0xFF;
    if (c == ' ')
        return NEXTENTRY;
    if (c == '.')
        return END;
    if (c == '/' || c == '?')
        return HELP;
    if (c == '=')
        return GOTOENTRY;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return FINDNAME;
    return STAY;
}

const char *const helptext[] = {
    "\n\n\tCR/SP  next file",
    "\n\tBS     previous file",
    "\n\tTAB    next field",
    "\n\tSHTAB  previous field",
    "\n\t=n     goto file n",
    "\n\t'C'    goto filename",
    "\n\t.|ESC  exit\n",
};
static_assert(sizeof helptext / sizeof helptext[0] == 7, "help lines");

void header()
{
    cprint("\n\n      %s", "   File           Attr    Time       Date       Cluster      Size\n");
}

// The next entry after cur (round through the last to entry 0) whose name begins with c.
int findname(const uint8_t *buf, int count, int cur, int c)
{
    if (c >= 'a' && c <= 'z')
        c -= 0x20;
    for (int i = 1; i < count; i++) {
        int e = (cur + i) % count;
        if (buf[e * DE_LEN + DE_NAME] == c)
            return e;
    }
    return -1;
}

}  // namespace

int direntedit(uint8_t *buf, uint16_t len)
{
    const int nfields = diskinfo.fatbits == 32 ? NFIELDS32 : NFIELDS;
    int count = len / DE_LEN;
    if (count == 0)
        return 0;
    header();
    int cur = 0;
    for (;;) {
        // Show the entry. The row is taken after its line is written, so the fields are
        // found on a screen that has not yet scrolled as well.
        uint8_t *e = buf + cur * DE_LEN;
        cprint("\n%03d      ", cur + 1);
        int state = direntline(e);
        int row, col;
        getcursor(&row, &col);
        int field = 0, show = 0;
        while (!show) {
            setcursor(row, fields[field].col);
            uint16_t key = fields[field].run(fields[field], e, state);
            switch (command(key)) {
            case PREVFIELD:
                if (field > 0)
                    field--;
                break;
            case NEXTFIELD:
                if (field < nfields - 1)
                    field++;
                break;
            case NEXTENTRY:
                if (cur == count - 1) {
                    header();
                    cur = 0;
                } else {
                    cur++;
                }
                show = 1;
                break;
            case PREVENTRY:
                if (cur == 0) {
                    header();
                    cur = count - 1;
                } else {
                    cur--;
                }
                show = 1;
                break;
            case GOTOENTRY: {
                uint16_t n = 0;
                cputc('=');
                if (getnum(&n, (uint16_t)count, 10) == 1 && n >= 1 && n <= count)
                    cur = n - 1;
                show = 1;
                break;
            }
            case FINDNAME: {
                int found = findname(buf, count, cur, key & 0xFF);
                if (found >= 0) {
                    cur = found;
                    show = 1;
                }
                break;
            }
            case HELP:
                for (const char *t : helptext)
                    cprint("%s", t);
                show = 1;
                break;
            case END:
                cputc('\n');
                return 0;
            default:
                break;
            }
        }
    }
}
