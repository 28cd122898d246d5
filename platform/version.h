// The version line VORBIX prints for --version, before its usage and in its statistics
// (after " Serial No:", where it must leave the next column free: 12 characters at most).
#pragma once

#define VX_VERSION "VORBIX 1.0"
// What --version adds after the version line.
#define VX_VERSION_TEXT "sector editor for FAT12 and FAT16 drives, on its own virtual PC"
inline constexpr const char vx_version[] = VX_VERSION;
static_assert(sizeof vx_version - 1 <= 12, "the statistics' first column holds 12 characters");
