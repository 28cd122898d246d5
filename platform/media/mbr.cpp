// Primary partition entries of an MBR.
#include "platform/media/mbr.h"

#include <cstdio>

// Reads one primary entry of a boot sector once the signature and the status bytes of all four
// slots have passed, whichever entry is asked for.
int mbr_entry(const uint8_t *mbr, int n, mbrpart *p, char *err, size_t errlen) {
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) {
        snprintf(err, errlen, "no partition table (no 55AA signature in sector 0)");
        return 1;
    }
    for (int i = 0; i < 4; i++) {
        uint8_t status = mbr[446 + 16 * i];
        if (status != 0x00 && status != 0x80) {
            snprintf(err, errlen, "no valid partition table in sector 0");
            return 1;
        }
    }
    if (n < 1 || n > 4) {
        snprintf(err, errlen, "partition %d out of range 1..4", n);
        return 1;
    }
    // n counts from 1: entry 2 starts at 446 + 16 = 462.
    const uint8_t *e = mbr + 446 + 16 * (n - 1);
    p->type = e[4];
    // Stored low byte first; without the casts a top byte of 0x80 or more would be shifted into
    // the sign of an int.
    p->first = (uint32_t)e[8] | (uint32_t)e[9] << 8 | (uint32_t)e[10] << 16 | (uint32_t)e[11] << 24;
    p->count = (uint32_t)e[12] | (uint32_t)e[13] << 8 | (uint32_t)e[14] << 16 | (uint32_t)e[15] << 24;
    // An entry refused from here on has already been copied to p.
    if (p->type == 0 || p->count == 0) {
        snprintf(err, errlen, "partition %d is empty", n);
        return 1;
    }
    if (p->type == 0x05 || p->type == 0x0F || p->type == 0x85) {
        snprintf(err, errlen, "partition %d is an extended partition", n);
        return 1;
    }
    return 0;
}
