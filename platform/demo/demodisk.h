// The embedded demo disk: a 1.44 MB FAT12 floppy built in memory when VORBIX starts
// without an image.
#pragma once
#include <cstdint>
#include <vector>

// Builds the disk into img. 0, or 1 when the builder failed (a program fault).
int demo_build(std::vector<uint8_t> &img);

// Where things are, for the tests and the sign-on.
inline constexpr const char demo_label[] = "VORBIX DEMO";
inline constexpr const char demo_oem[] = "VORBIX10";
