// In-process file-buffer and transfer tests: a clean machine with a floppy image made by
// mkfs.fat (clusters of four sectors, every data sector a pattern naming its sector),
// the console captured, keys typed from a script, commands run through the dispatcher.
#pragma once
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "index/fileindex.h"
#include "main/cmdloop.h"
#include "diskio/buffers.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/rtl.h"
#include "support/images.h"
#include "support/reset.h"
#include "support/session.h"

namespace ftest {

enum { SECSIZE = 512 };
const uint16_t BIG = 65024;     // the largest file buffer

inline std::string out;

inline int capprint(const char *fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) out.append(buf, (size_t)n < sizeof buf ? (size_t)n : sizeof buf - 1);
    return n;
}

inline int capputc(int c)
{
    out += (char)c;
    return c;
}

inline const std::string &tmp()
{
    static std::string d = vxtempdir();
    return d;
}

// Host files are typed at the prompts as ~/NAME, the home being the temporary directory
// (Buf sets it), so that a typed name stays within its 64 characters wherever TMPDIR is.
inline std::string typedname(const std::string &name) { return "~/" + name; }
// The host path of the first ~/NAME in typed keys, up to its <Enter> ("" for none).
inline std::string typedhost(const std::string &typed)
{
    size_t at = typed.find("~/");
    if (at == std::string::npos) return "";
    std::string name = typed.substr(at + 1);
    return tmp() + name.substr(0, name.find("<Enter>"));
}

// Byte i of data sector s: its number in the first two bytes, then bytes of every value.
inline uint8_t patbyte(uint32_t s, unsigned i)
{
    if (i < 2) return (uint8_t)(s >> (8 * i));
    return (uint8_t)(s * 31 + i * 7);
}

// The floppy: 2880 sectors, 18 a track, 2 heads, root 7..20, cluster c at 21 + 4(c - 2).
inline const std::string &floppy()
{
    static std::string img;
    if (img.empty()) {
        img = vxmkfat(tmp(), "f.img", 1474560, "-s 4");
        std::string data;
        for (uint32_t s = 21; s < 2880; s++)
            for (unsigned i = 0; i < SECSIZE; i++) data += (char)patbyte(s, i);
        vxpatch(img, 21 * SECSIZE, data);
    }
    return img;
}

inline std::string imagebytes(uint32_t s, unsigned off, size_t n)
{
    return readbytes(floppy(), (uint64_t)s * SECSIZE + off, n);
}

inline std::string bufbytes(uint16_t from, uint16_t n)
{
    return std::string((const char *)filebuf + from, n);
}

struct Buf : ::testing::Test {
    void SetUp() override
    {
        vxreset();
        setio(2);
        settings[ST_VERIFY].value = 0;      // rows that ask switch it on
        cprint = capprint;
        cputc = capputc;
        out.clear();
        rt_errno = 0;
        setenv("HOME", tmp().c_str(), 1);
    }
    void TearDown() override { dos_reset(); }

    // Mounts the image on A: (with --drive options), logs it, takes the sector buffers
    // and a file buffer of max bytes holding len bytes of 0xEE.
    void start(uint16_t max, uint16_t len = 0, const char *opts = "",
               const std::string &img = floppy())
    {
        char err[256] = {0};
        ASSERT_EQ(drive_mount('A', img.c_str(), opts, err, sizeof err), 0) << err;
        ASSERT_LT(diskio(LOG_DRIVE, 1, nullptr), 0);
        secbuf = (uint8_t *)alloc(1, diskinfo.secsize);
        undobuf = (uint8_t *)alloc(1, diskinfo.secsize);
        filebuf = (uint8_t *)alloc(1, max);
        ASSERT_TRUE(secbuf && undobuf && filebuf);
        filebufmax = max;
        filebuflen = len;
        memset(filebuf, 0xEE, len);
        noerror();
    }
    void mountfolder(char letter, const std::string &dir)
    {
        char err[256] = {0};
        ASSERT_EQ(drive_mount_folder(letter, dir.c_str(), err, sizeof err), 0) << err;
    }
    void go(uint32_t s)
    {
        ASSERT_EQ(diskio(SET_SECTOR, (int32_t)s, secbuf), 0);
        redisplay = 0;
        out.clear();
    }
    void typekeys(const char *notation)
    {
        char err[128] = {0};
        ASSERT_EQ(keys_script(notation, err, sizeof err), 0) << err;
    }
    // One command: its key through the dispatcher, with what its prompts read typed first.
    void command(uint16_t key, const char *typed = "")
    {
        typekeys(typed);
        dispatch(key);
    }
    void fill(const std::string &bytes)
    {
        memcpy(filebuf, bytes.data(), bytes.size());
        filebuflen = (uint16_t)bytes.size();
    }
};

} // namespace ftest
