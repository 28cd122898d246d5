// INT 15h function 86h: a wait of a given number of microseconds.
#include "platform/bios.h"
#include "platform/bios/bioshost.h"
#include "platform/bios/screen.h"

#include <chrono>
#include <thread>

static void sleepfor(uint32_t usec) {
    std::this_thread::sleep_for(std::chrono::microseconds(usec));
}

void (*bios_sleep)(uint32_t usec) = sleepfor;

void bios_wait(uint32_t usec) {
    // What was written before the wait is on the terminal while the program waits.
    if (scr.frame) scr.frame();
    bios_sleep(usec);
}
