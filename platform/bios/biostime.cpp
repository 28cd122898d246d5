// INT 15h function 86h: a wait of a given number of microseconds.
#include "platform/bios.h"
#include "platform/bios/screen.h"

#include <chrono>
#include <thread>

void bios_wait(uint32_t usec) {
    // What was written before the wait is on the terminal while the program waits.
    if (scr.frame) scr.frame();
    std::this_thread::sleep_for(std::chrono::microseconds(usec));
}
