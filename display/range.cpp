// The continuous display of the range commands: step, show, pause, until a key stops it.
#include "display/display.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "platform/bios.h"
#include "platform/dos.h"

namespace {

// One keyboard poll of the pause. Each poll takes a fixed time, so a speed digit gives
// the same pause on any machine.
enum { POLLUSEC = 1000 };

// A key of the pause; the second byte of an extended key is taken with it, so that a
// scan code is never mistaken for a digit.
int pausekey()
{
    int k = cgetkey();
    if (k == 0) cgetkey();
    return k;
}

}  // namespace

void showrange(int step)
{
    int k = '4', speed = '4';
    for (;;) {
        if (diskio(MOVE_SECTOR, step, secbuf) != 0) {
            int code = lasterr.code;
            cprint("\n");
            showerr(setval("Debug"));
            if (code == DE_NOTREADY) return;
        }
        showsector();
        for (int i = 0; i < rangedelay; i++) {
            if (dos_kbhit()) k = pausekey();
            bios_wait(POLLUSEC);
        }
        if (k >= '0' && k <= '9') {
            rangedelay = (k - '0') * 50 + 1;
            speed = k;
        } else if (k == ' ') {
            pausekey();
            k = speed;
        } else {
            return;
        }
    }
}

void rangecmd(int key)
{
    int step = key == 'R' ? (int)diskinfo.clustsecs : key == CTRL('R') ? -1 : 1;
    if (setval("display")) {
        cprint(" range ");
        if (step < 0) cputc('-');
        putnum((uint16_t)(step < 0 ? -step : step), setval("radix"));
    }
    showrange(step);
}
