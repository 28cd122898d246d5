// The version line VORBIX prints for --version and in its own banner.
#pragma once

#define VX_VERSION "VORBIX 1.0 - FAT12/FAT16 sector editor on a virtual PC"
inline constexpr const char vx_version[] = VX_VERSION;
