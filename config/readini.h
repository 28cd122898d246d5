// VORBIX.INI: the settings read by name at start-up.
#pragma once
#include "config/settings.h"

int readini(const char *path);  // 0 not read (empty or "none"), -1 cannot open, 1 read
int findsetting(const char *name, const setting *table, int count);   // index or -1
int parsebool(const char *text);                // "on"/"yes" in any case: 1
int parsenum(const char *text);                 // decimal, 0 when none
