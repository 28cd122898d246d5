// MBR partition tables of disk images and devices: the four primary entries.
#pragma once
#include <cstdint>
#include <cstddef>

struct mbrpart { uint8_t type; uint32_t first, count; };   // in 512-byte sectors

// Reads entry n (1..4) of the table in the 512-byte sector mbr. 0, or 1 with the reason.
int mbr_entry(const uint8_t *mbr, int n, mbrpart *p, char *err, size_t errlen);
