// BIOS key codes of the US keyboard (scan code * 256 + character), platform only.
#pragma once
#include <cstdint>

uint8_t key_scan(uint8_t ch);        // scan code of the key that types ch (0x20..0x7E), 0 if none
uint16_t key_char(uint8_t ch);       // key code typing ch; bytes 0x80.. come with scan code 0
uint16_t key_ctrl(uint8_t letter);   // Ctrl with a letter (either case)
uint16_t key_alt(uint8_t ch);        // Alt with the key of ch (letters, digits, punctuation); 0 if none
