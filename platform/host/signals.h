// Giving the terminal back when a signal ends the program (platform only).
#pragma once

// Installs the handlers: the ending signals always; the crash signals (SEGV, ABRT, ...)
// only with a terminal to give back, so a sanitizer's report stays as it is otherwise.
void sig_install(int crashes_too);
