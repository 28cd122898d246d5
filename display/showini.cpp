// The initialisation file shown as text, page by page (key 'x').
#include "display/display.h"
#include "display/glyphs.h"
#include "console/console.h"
#include "console/keys.h"
#include "platform/rtl.h"

namespace {

enum { INILINE = 255, PAGELINES = 23 };

int isnone(const char *path)
{
    static const char none[] = "none";
    for (int i = 0; i < 5; i++) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != none[i]) return 0;
    }
    return 1;
}

}  // namespace

void showini(const char *path, int header)
{
    if (!path || !*path || isnone(path)) return;
    rtfile *f = rt_fopen(path, "r");
    if (!f) {
        rt_fprintf(rt_stderr, "%s: %s\n", path, rt_strerror(rt_errno));
        return;
    }
    if (header) cprint(" %s File Contents:\n", path);
    cprint("\n");
    char line[INILINE];
    int count = 1;
    while (rt_fgets(line, INILINE, f)) {
        // Character by character: a line may be longer than a formatted write holds,
        // and a '%' in it is text; its controls other than the line's end and a tab
        // are shown, not acted on.
        for (const char *p = line; *p; p++) {
            if (*p == '\n' || *p == '\t') cputc(*p);
            else diskchar((uint8_t)*p);
        }
        if (++count == PAGELINES) {
            cprint("<more>\r");
            int k = cgetkey();
            if (k == 0) cgetkey();
            cprint("      \r");
            if (k == K_ESC) break;
            count = 0;
        }
    }
    rt_fclose(f);
}
