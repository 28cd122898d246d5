// In-process drives for the disk tests: a clean machine, images made by mkfs.fat,
// captured console output, and the layout The Sleuth Kit reads from the same image.
#pragma once
#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "index/fileindex.h"
#include "support/capture.h"
#include "support/reset.h"
#include "main/state.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "support/images.h"
#include "support/session.h"
#include "support/tsk.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace dtest {

// The shared capture under the names these tests first had.
inline std::string &out = vxcaptured();      // what cprint produced
inline int &echoerr = vxcaptureecho;         // also to standard error (death tests look there)
inline void (*&onprint)(const std::string &text) = vxcapturehook;
inline constexpr cprint_fn capprint = vxcapprint;

inline const std::string &tmp()
{
    static std::string d = vxtempdir();
    return d;
}

// A FAT image of the given size made by mkfs.fat (made anew at every call).
inline std::string image(const std::string &name, uint64_t bytes, const std::string &args)
{
    return vxmkfat(tmp(), name, bytes, args);
}

inline uint16_t le16(const std::string &s, size_t off)
{
    return (uint16_t)((uint8_t)s[off] | (uint8_t)s[off + 1] << 8);
}
inline uint32_t le32(const std::string &s, size_t off)
{
    return le16(s, off) | (uint32_t)le16(s, off + 2) << 16;
}
inline std::string bytes16(uint16_t v)
{
    return std::string{(char)(v & 0xFF), (char)(v >> 8)};
}

// The boot record of an image (at a byte offset for a partition).
inline std::string bootof(const std::string &path, uint64_t off = 0)
{
    return readbytes(path, off, 512);
}

struct tsk { long rootsec = -1, dirend = -1, maxclust = -1, fatsecs = -1; };
// fsstat's root directory range, last cluster and the size of the first FAT (vxfsstat
// has the rest).
inline tsk fsstat(const std::string &path, long offset = 0)
{
    tskfs f = vxfsstat(path, offset);
    return tsk{f.rootsec, f.dirend, f.maxclust, f.fatsec < 0 ? -1 : f.fatend - f.fatsec + 1};
}

inline void mount(char letter, const std::string &path, const char *opts = "")
{
    char err[256] = {0};
    ASSERT_EQ(drive_mount(letter, path.c_str(), opts, err, sizeof err), 0) << err;
}

inline void mountfolder(char letter, const std::string &dir)
{
    char err[256] = {0};
    ASSERT_EQ(drive_mount_folder(letter, dir.c_str(), err, sizeof err), 0) << err;
}

// Clean machine and program state; the console captured.
struct Disk : vxprogram {
    void SetUp() override { clean(); }
    // The whole reset again (a row of a table starts from it too), the console captured.
    void clean()
    {
        vxprogram::SetUp();
        vxcapture(false);
    }

    // Logs a drive at start and takes the sector buffers as start-up does.
    int first(int drive)
    {
        int r = diskio(LOG_DRIVE, drive, nullptr);
        if (r < 0) {
            secbuf = (uint8_t *)alloc(1, diskinfo.secsize);
            undobuf = (uint8_t *)alloc(1, diskinfo.secsize);
            storebuf = (uint8_t *)alloc(1, diskinfo.secsize);
        }
        return r;
    }
};

} // namespace dtest
