// The file-buffer dump ('d') and view ('v'), from the offset the last one reached.
#include "fileio/filebuf.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "display/display.h"

void bufview(int key)
{
    if (filebuflen == 0) return;
    int radix = setval("radix");
    if (setval("display")) {
        cprint(key == 'd' ? " dump" : " view");
        cprint(" file buffer from ");
    }
    uint32_t at = 0;
    int r = getlong(&at, filebuflen, radix);
    if (r == -3) return;
    if (r == 1) viewpos = (uint16_t)at;
    if (key == 'd') {
        cprint("\n");
        viewpos = dump16(filebuf, viewpos, filebuflen, 256, radix);
        cprint("\n");
    } else {
        viewpos = showtext(filebuf, viewpos, filebuflen, 1, radix);
    }
}
