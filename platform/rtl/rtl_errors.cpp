// The run-time library's error number and the standard texts of the DOS error numbers.
#include "platform/rtl.h"

#include <cstdint>

// number, text
static const struct { uint16_t num; const char *text; } errtexts[] = {
    {0, "No error"},
    {1, "Invalid function"},
    {2, "No such file or directory"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {6, "Bad file handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Not enough memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {14, "Reserved error"},
    {15, "Invalid drive"},
    {16, "Attempt to remove the current directory"},
    {17, "Not the same device"},
    {18, "No more files"},
    {19, "Disk is write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "Data error (CRC)"},
    {24, "Bad request structure length"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {39, "Disk full"},
    {80, "File exists"},
};
// The count is written out, so adding or dropping a row stops the build until this number is
// changed too.
static_assert(sizeof errtexts / sizeof errtexts[0] == 34, "one text per number");

// The result points to a string literal: it stays valid for the whole run and must not be freed or
// written to.
const char *rt_strerror(int err) {
    // The numbers jump from 31 to 39 and then to 80, so they cannot serve as an index and the rows
    // are searched.
    for (const auto &e : errtexts)
        if (e.num == err) return e.text;
    // Reached for numbers in the gaps, such as 32, and for negative ones, since num is unsigned
    // and widens to int.
    return "Unknown error";
}
