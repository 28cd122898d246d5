// The command line and the environment.
#pragma once
#include <cstdint>

int finddrives(uint8_t *drivetable, unsigned *ndrives);     // the DOS default drive, 1 = A:
void setpaths(const char *progpath);
void getoptions(int argc, char **argv, uint8_t *drivetable, int *drive);
[[noreturn]] void usage();
