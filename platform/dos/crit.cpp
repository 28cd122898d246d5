// The critical-error path (INT 24h vector) and the extended error of 59h.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files_internal.h"

namespace {

struct errclass { uint16_t from, to; uint8_t errclass, action, locus; };
// codes     class action locus   (class: 1 resource, 3 authorisation, 7 application,
//                                 8 not found, 10 locked, 11 media, 12 already exists, 13 unknown;
//                                 action: 3 abort, 4 abort after clean-up, 5 retry later, 7 user fixes;
//                                 locus: 1 unknown, 2 block device, 4 serial device)
const errclass classes[] = {
    {1,   1,   7, 4, 1},
    {2,   3,   8, 3, 2},
    {4,   4,   1, 4, 1},
    {5,   5,   3, 3, 2},
    {6,   14,  7, 4, 1},
    {15,  15,  8, 3, 2},
    {16,  18,  7, 3, 1},
    {19,  19, 11, 7, 2},
    {20,  20,  7, 4, 2},
    {21,  21, 11, 7, 2},
    {22,  31, 11, 4, 2},
    {32,  33, 10, 5, 2},
    {80,  80, 12, 3, 2},
};
static_assert(sizeof classes / sizeof classes[0] == 13);

// An 18-byte block device header handed to the handler (attribute bit 15 clear: block).
uint8_t blockdevice[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};

}  // namespace

void dos_seterror(uint16_t code) {
    doserror e{code, 13, 4, 1};
    for (const errclass &c : classes)
        if (code >= c.from && code <= c.to) {
            e.errclass = c.errclass;
            e.action = c.action;
            e.locus = c.locus;
        }
    dos.lasterror = e;
}

void dos_exterror(doserror *e) {
    if (e) *e = dos.lasterror;
}

void dos_setvect24(harderr_fn fn) { dos.vect24 = fn; }

harderr_fn dos_getvect24() { return dos.vect24; }

void crit_raise(int d0, int code, int writing) {
    // AH: bit 0 writing, bits 1-2 area (3: data), bits 3-5 fail, retry and ignore allowed;
    // AL: the drive. The DOS call fails whatever the handler answers.
    uint16_t ah = (uint16_t)((writing ? 1 : 0) | (3 << 1) | (1 << 3) | (1 << 4));
    vxf::fail(DOSERR_DEVICE + code);
    if (dos.vect24) dos.vect24((uint16_t)(ah << 8 | (d0 & 0xFF)), (uint16_t)code, blockdevice);
}
