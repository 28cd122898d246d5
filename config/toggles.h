// The settings listed and flipped: by first letter (the parameters) and by toggle key.
#pragma once
#include "config/settings.h"
#include <cstdint>

void showsettings(const setting *table);        // the ON and OFF lists
void showsetting(int letter, const setting *from);
void togglesettings(const char *letters, setting *table);
int togglekey(uint16_t key, setting *table);    // 1 when a setting flipped
