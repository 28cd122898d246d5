// The terminal behind the screen, for services that run a child program.
#pragma once

void term_suspend();   // hand the terminal to a child in its normal mode (no-op headless)
void term_resume();    // take it back and repaint
