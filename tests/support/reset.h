// A clean machine and a clean program: what every in-process test starts from.
#pragma once

// The virtual PC's reset (screen, keyboard, memory, DOS), then every part of the program
// reset in the order start-up first touches it.
void vxreset();
