// Keys that show the current sector, the file buffer or the initialisation file.
#include "main/commands.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "display/display.h"

void viewcmd(int key)
{
    int radix = settings[ST_RADIX].value;
    uint16_t size = diskinfo.secsize;
    switch (key) {
    case 'r': case 'R': case 0x12: rangecmd(key); break;
    case ' ': redisplay = 1; break;
    case 0x0D: showrest(); break;
    case 0x5400: dump16(secbuf, 0, size, 128, radix); break;
    case 0x5500: dump24(secbuf, size, radix); break;
    case 0x5600: case 0x16: showtext(secbuf, 0, size, 0, radix); break;
    case 0x5700: showdir(secbuf, size); break;
    case 0x5800: showboot(secbuf); break;
    case 0x5900: doshelp(); break;
    case 0x0A: statusline(); break;
    case 0x08:
        showstats(curdir);
        cprint("\n");
        break;
    case 'd': case 'v': bufview(key); break;
    case 'x': showini(inipath, settings[ST_DISPLAY].value); break;
    default: break;
    }
}
