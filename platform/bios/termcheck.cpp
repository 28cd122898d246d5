// Whether the terminal's type can show the screen, asked before anything is drawn (its
// own file: terminfo's header defines names the renderer uses).
#include "platform/bios/termdev.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int term_check() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    if (!isatty(fd)) {
        close(fd);
        return 0;
    }
    // terminfo must know the type and be able to put the cursor anywhere: "dumb" and
    // the like cannot show a screen of cells.
    const char *tn = std::getenv("TERM");
    int usable = 0, err = 0;
    if (tn && *tn && setupterm(tn, fd, &err) == OK) {
        char *cup = tigetstr("cup");
        usable = cup && cup != (char *)-1;
        del_curterm(cur_term);
    }
    close(fd);
    return usable ? 0 : 1;
}
