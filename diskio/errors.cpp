// The pending error, its three message tables, and the critical-error handler.
#include "diskio/errors.h"
#include "diskio/diskinfo.h"
#include "console/console.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstdarg>
#include <cstring>

// Keeps the program's single pending error in lasterr, so that a failure can be recorded where it
// happens and printed later. The recording functions fill in its fields, and showerr prints what
// it finds and marks the record empty. A code of -1 means nothing is pending, whatever the other
// fields hold. Label, name and message are kept as pointers, so their strings must outlive the
// record's use, while details are formatted into its own buffers. The critical-error handler
// writes to the same record, so a DOS call can change it.
errrecord lasterr = {-1, nullptr, nullptr, nullptr, {0}, {0}, 0, 0};

const char *const disklabel = "diskio";

// code: text (0..15 critical-error codes, 16..19 our own)
const char *const diskmsgs[NDISKMSGS] = {
    "Write Protected Disk",             // 0
    "Unknown Unit",                     // 1
    "Drive Not Ready",                  // 2
    "Unknown Command",                  // 3
    "Data Error (CRC)",                 // 4
    "Bad Request Structure Length",     // 5
    "Seek Error",                       // 6
    "Unknown Media Type",               // 7
    "Sector Not Found",                 // 8
    "Printer Out of Paper",             // 9
    "Write Fault",                      // 10
    "Read Fault",                       // 11
    "General Failure",                  // 12
    "Reserved Error",                   // 13
    "Reserved Error",                   // 14
    "Invalid Disk Change",              // 15
    "BOOT sector invalid",              // 16
    "Can not Log network drives",       // 17
    "Sector out of bounds (oh oh...)",  // 18
    "Not Enough Memory",                // 19
};
// The constant sizes the array, so this pins NDISKMSGS rather than counting the texts: a new code
// needs the constant, the table and this number changed together.
static_assert(sizeof diskmsgs / sizeof diskmsgs[0] == 20);

// critical-error code: text
const char *const hardmsgs[NHARDMSGS] = {
    "Disk is write-protected",              // 0
    "Unknown unit",                         // 1
    "Drive not ready",                      // 2
    "Unknown command",                      // 3
    "CRC error in data",                    // 4
    "Bad drive-request structure length",   // 5
    "Seek error",                           // 6
    "Unknown media type",                   // 7
    "Sector not found",                     // 8
    "Printer out of paper",                 // 9
    "Write fault",                          // 10
    "Read fault",                           // 11
    "General failure",                      // 12
};
static_assert(sizeof hardmsgs / sizeof hardmsgs[0] == 13);

// general code: text
const char *const errmsgs[NERRMSGS] = {
    "Requires DOS 3+",          // 0
    "Not Enough Memory",        // 1
    "FAT Phase Error",          // 2
    "Bad Cluster No.",          // 3
    "Bad Start Cluster No.",    // 4
    "More files than FAT",      // 5
    "Alloc size of zero",       // 6
    "Free NULL pointer",        // 7
    "Alloc failure",            // 8
    "Corrupt heap",             // 9
};
static_assert(sizeof errmsgs / sizeof errmsgs[0] == 10);

static const char *const dosmsg = "DOS error code: ";

int diskerror(int code)
{
    ioerror = 1;
    const char *msg;
    if (code >= 0 && code < NDISKMSGS) {
        msg = diskmsgs[code];
    } else {
        msg = dosmsg;
        // Code 31 leaves the detail "1Fh" beside dosmsg, and showerr(1) then prints "diskio DOS
        // error code:  1Fh", the label once because label and name are equal.
        errdetail("%02Xh", (unsigned)code);
    }
    seterr(msg, disklabel, code, "diskio");
    // Only the returned value is changed for code 0; lasterr.code stays 0, which still counts as
    // pending.
    return code == 0 ? 10 : code;
}

void seterr(const char *msg, const char *label, int code, const char *name)
{
    // With a null msg and a code outside 0..9 the message stays null, and showerr skips it.
    if (!msg)
        msg = code >= 0 && code < NERRMSGS ? errmsgs[code] : nullptr;
    lasterr.code = code;
    lasterr.label = label;
    lasterr.name = name;
    lasterr.message = msg;
}

void seterrcode(int code)
{
    // The message is not looked up again, so any text recorded earlier stays with the new code.
    lasterr.code = code;
}

void errdetail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    rt_vsnprintf(lasterr.detail, sizeof lasterr.detail, fmt, ap);
    va_end(ap);
    lasterr.detail[DETAILLEN - 1] = 0;
    lasterr.hasdetail = 1;
}

void errdetail2(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    rt_vsnprintf(lasterr.detail2, sizeof lasterr.detail2, fmt, ap);
    va_end(ap);
    lasterr.detail2[DETAILLEN - 1] = 0;
    lasterr.hasdetail2 = 1;
}

void noerror()
{
    lasterr = errrecord{-1, nullptr, nullptr, nullptr, {0}, {0}, 0, 0};
}

void showerr(int showlabel)
{
    if (lasterr.code == -1) {
        cprint("%s", "no error error");
        return;
    }
    if (showlabel && lasterr.label) {
        cprint("%s", lasterr.label);
        if (lasterr.name && strcmp(lasterr.name, lasterr.label) != 0)
            cprint(":%s", lasterr.name);
        cprint(" ");
        lasterr.label = nullptr;
    }
    if (lasterr.message) {
        cprint("%s ", lasterr.message);
        lasterr.message = nullptr;
    }
    // Two details are two figures ("4608", "memavail: 496"): a blank keeps them apart.
    int apart = lasterr.hasdetail && lasterr.detail[0] && lasterr.hasdetail2;
    // apart is worked out before this block because the block empties the first detail.
    if (lasterr.hasdetail) {
        cprint("%s", lasterr.detail);
        lasterr.detail[0] = 0;
        lasterr.hasdetail = 0;
    }
    if (lasterr.hasdetail2) {
        cprint("%s%s", apart ? " " : "", lasterr.detail2);
        lasterr.detail2[0] = 0;
        lasterr.hasdetail2 = 0;
    }
    lasterr.code = -1;
}

void fatalerr(int code)
{
    // A code outside the table prints nothing but still ends the program with that code.
    if (code >= 0 && code < NERRMSGS)
        cprint("%s", errmsgs[code]);
    dos_exit(code);
}

// Runs inside DOS: records only, calls no service.
int harderr(uint16_t deverr, uint16_t errcode, void *devhdr)
{
    (void)deverr;
    (void)devhdr;
    // The low byte alone is the error number: 0102h gives 2, "Drive not ready". It cannot be
    // negative, so one upper bound guards the table.
    int e = errcode & 0xFF;
    if (e < NHARDMSGS)
        lasterr.message = hardmsgs[e];
    lasterr.label = "harderr";
    lasterr.name = "harderr";
    // Never -1 here, which lets logdrive set the code to -1 before its free-space query and see
    // afterwards whether this handler ran.
    lasterr.code = e;
    return e;
}

void installharderr()
{
    dos_setvect24(harderr);
}
