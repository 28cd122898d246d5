// The directory-entry editor.
#pragma once
#include <cstdint>

int direntedit(uint8_t *buf, uint16_t len);   // always 0
