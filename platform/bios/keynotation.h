// The key notation of --keys, --keys-file and the tests (platform only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct scriptkey {
    uint16_t code;
    uint8_t busy;      // typed while the program works (<busy> before it)
};

// Parses notation and appends its keys to out. Returns 0, or 1 with a message in err.
int keynotation(const char *text, std::vector<scriptkey> &out, char *err, size_t errlen);
// BIOS code of a <name> (without the brackets), or 0 when there is no such key.
uint16_t keyname(const char *name, size_t len);
