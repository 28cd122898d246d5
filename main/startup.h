// Start-up and shutdown.
#pragma once
#include <cstdint>

int initstate(int argc, char **argv, uint8_t *drivetable, int *drive);  // startdrive
void startup(char *startdir, int startdrive);
void allocbuffers();
void startposition(int startdrive);
void shutdown(int key);         // returns only when the user declines
void signon();
void signonhead();             // the banner and subtitle lines alone, centred
