// Key logger for the terminal tests: draws code page 437 glyphs from the cell model, then
// writes the BIOS code of every key it reads (INT 16h) to a file, one per line.
//   keylog LOGFILE COUNT [MODE]   exits 0 after COUNT keys
// MODE: 'd' reads with DOS 08h instead (logs each byte, Ctrl-C ends the program);
//       's' first hands the terminal to a child (stty -a > child.txt, and under tmux its
//           keypad mode > child.txt.keypad) and takes it back;
//       'b' writes "bottom line" on the last row and leaves the cursor there.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/bios/term.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: keylog LOGFILE COUNT\n");
        return 64;
    }
    hostopts o;
    char err[256];
    if (bios_start(&o, err, sizeof err) != 0) {
        std::fprintf(stderr, "keylog: %s\n", err);
        return 64;
    }
    FILE *log = std::fopen(argv[1], "w");
    if (!log) return 1;
    long count = std::strtol(argv[2], nullptr, 10);
    const char *mode = argc > 3 ? argv[3] : "";
    bool dos = std::strchr(mode, 'd') != nullptr;

    for (const char *s = "keylog ready\r\n"; *s; s++) bios_teletype((uint8_t)*s);
    bios_setcursor(2, 0);
    for (int c = 1; c < 32; c++) {                 // the controls as glyphs
        bios_writeglyph((uint8_t)c, 1);
        bios_setcursor(2, (uint8_t)c);
    }
    bios_setcursor(3, 0);
    const uint8_t more[] = {0x7F, 0xB0, 0xB1, 0xB2, 0xC9, 0xCD, 0xBB, 0xE0, 0xE1, 0x82, 0xFB};
    for (size_t i = 0; i < sizeof more; i++) {
        bios_setcursor(3, (uint8_t)i);
        bios_writechar(more[i], i == 0 ? 0x0F : 0x07);
    }
    bios_setcursor(5, 0);
    if (std::strchr(mode, 'b')) {                  // text on the last row, the cursor after it
        bios_setcursor((uint8_t)(bios_rows() - 1), 0);
        for (const char *s = "bottom line"; *s; s++) bios_teletype((uint8_t)*s);
    }
    if (std::strchr(mode, 's')) {
        term_suspend();
        int rc = std::system("stty -a > child.txt && "
                             "{ tmux display -p '#{keypad_flag}' > child.txt.keypad || :; } 2>/dev/null");
        term_resume();
        if (rc != 0) return 1;
    }
    std::fprintf(log, "pid %d\n", (int)getpid());
    std::fflush(log);
    for (long i = 0; i < count; i++) {
        uint16_t k = dos ? (uint16_t)dos_getch() : bios_getkey();
        std::fprintf(log, "%04X\n", k);
        std::fflush(log);
    }
    std::fclose(log);
    dos_exit(0);
}
