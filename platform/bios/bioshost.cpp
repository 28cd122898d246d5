// Resetting and stopping the BIOS half: the memory map, the screen, the keyboard, the
// terminal and the screen log.
#include "platform/bios/bioshost.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/screen.h"
#include "platform/bios/screenlog.h"
#include "platform/bios/termdev.h"
#include "platform/mem/memory_map.h"

void bios_reset(int rows, uint32_t memorykb) {
    mem_reset(memorykb);
    scr_reset(rows);
    kbd_reset();
}

void bios_stop() {
    term_close();
    slog_finish();
}
