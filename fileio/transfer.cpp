// The three transfers and their shared failure path.
#include "fileio/transfer.h"
#include "fileio/filebuf.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "platform/dos.h"
#include "platform/rtl.h"

namespace {

enum { BLOCKLEN = 512 };

}  // namespace

xferrec xfer = {nullptr, -1, nullptr};

void xferreset()
{
    xfer = xferrec{nullptr, -1, nullptr};
}

// Printable (0x20..0x7E) and white space (tab .. carriage return) pass every filter.
static int passes(uint8_t b)
{
    return (b >= 0x20 && b <= 0x7E) || (b >= 0x09 && b <= 0x0D);
}

static void closeopen()
{
    if (xfer.stream) rt_fclose(xfer.stream);
    if (xfer.handle >= 0) dos_close(xfer.handle);
    xfer.stream = nullptr;
    xfer.handle = -1;
}

int fileio(const char *name)
{
    // Closing may fail as well; the error to report is the one that brought us here.
    int err = rt_errno;
    closeopen();
    if (err == 0) {
        int major = 0, minor = 0;
        dos_version(&major, &minor);
        doserror e{};
        if (major >= 3) dos_exterror(&e);
        err = major >= 3 ? e.code : 1;
    }
    const char *msg;
    if (err < 16) {
        msg = rt_strerror(err);
    } else if (err >= 19 && err <= 31) {
        msg = hardmsgs[err - 19];
    } else {
        msg = "DOS error code: ";
        errdetail("%02Xh", (unsigned)err);
    }
    seterr(msg, "fileio", err, name);
    return -1;
}

int putfile(const char *path, int options, int mask, int strip, int convert)
{
    rt_errno = 0;
    xfer.name = "putfile";
    xfer.stream = rt_fopen(path, "w+b");
    if (!xfer.stream)
        return fileio(xfer.name);
    // In locals: the stores of the byte puts cannot change them, so the loop need not
    // load them again for every byte.
    const uint8_t *buf = filebuf;
    const uint16_t len = filebuflen;
    rtfile *out = xfer.stream;
    for (uint16_t i = 0; i < len;) {
        // A key ends the put between two bytes. The polls that answer "none" without a
        // look (kbd_quiet) are taken together: the bytes they cover go out in one piece.
        uint16_t n = 1;
        if (kbd_quiet > 0) {
            n = (uint16_t)(len - i < kbd_quiet ? len - i : kbd_quiet);
            kbd_quiet -= n;
        } else if (dos_kbhitlook()) {
            break;      // the prompt empties the type-ahead; the file keeps what it has
        }
        int r = 0;
        if (!options) {
            r = rt_fwrite(buf + i, 1, n, out) == n ? 0 : -1;
            i += n;
        } else {
            for (uint16_t end = i + n; i < end && r >= 0; i++) {
                uint8_t b = buf[i];
                if (passes(b)) r = rt_fputc(b, out);
                else if (strip) continue;
                else if (mask) r = rt_fputc(b & 0x7F, out);
                else if (convert) r = rt_fprintf(out, "<%02x>", b) == 4 ? 0 : -1;
            }
        }
        // A write that fails (a full disk) is reported, not left to the close: the close
        // would not see a failure when the buffer had just been written out.
        if (r < 0) {
            if (rt_errno == 0) rt_errno = DOSERR_DISKFULL;
            return fileio(xfer.name);
        }
    }
    rtfile *f = xfer.stream;
    xfer.stream = nullptr;
    if (rt_fclose(f) != 0) {
        if (rt_errno == 0) rt_errno = DOSERR_DISKFULL;
        return fileio(xfer.name);
    }
    return 1;
}

int optfilter(int strip, int mask, int convert, const uint8_t *bytes, uint16_t count)
{
    static const char hex[] = "0123456789abcdef";
    for (uint16_t i = 0; i < count; i++) {
        if (filebuflen >= filebufmax)
            return -1;
        uint8_t b = bytes[i];
        if (passes(b)) {
            filebuf[filebuflen++] = b;
        } else if (strip) {
            continue;
        } else if (mask && b >= 0x80) {
            filebuf[filebuflen++] = b & 0x7F;
        } else if (convert && filebufmax - 4 > filebuflen) {
            filebuf[filebuflen++] = '<';
            filebuf[filebuflen++] = hex[b >> 4];
            filebuf[filebuflen++] = hex[b & 15];
            filebuf[filebuflen++] = '>';
        } else {
            filebuf[filebuflen++] = b;
        }
        if (filebuflen >= filebufmax)
            return -1;
    }
    return 1;
}

int getfile(const char *path, int options, int mask, int strip, int convert)
{
    rt_errno = 0;
    xfer.name = "getfile";
    if (dos_open(path, OPEN_READ, &xfer.handle) != 0) {
        xfer.handle = -1;
        if (lasterr.code != -1)
            return -1;      // the critical-error handler has reported it
        return fileio(xfer.name);
    }
    if (!options)
        strip = mask = convert = 0;
    uint8_t block[BLOCKLEN];
    int failed = 0;
    for (;;) {
        uint16_t done = 0;
        if (dos_read(xfer.handle, block, BLOCKLEN, &done) != 0) {
            failed = 1;
            break;
        }
        if (done == 0 || dos_kbhit())
            break;
        optfilter(strip, mask, convert, block, done);
        if (filebuflen >= filebufmax) {
            dos_close(xfer.handle);
            xfer.handle = -1;
            return -2;
        }
    }
    if (failed)
        return fileio(xfer.name);
    int h = xfer.handle;
    xfer.handle = -1;
    if (dos_close(h) != 0)
        return fileio(xfer.name);
    return 1;
}

// The way out of a failed putsects: the file closed, the position as it was.
static int sectsfail()
{
    fileio(xfer.name);
    diskio(RESTORE_POSITION, 0, nullptr);
    return -1;
}

int putsects(const char *path, uint32_t first, int count)
{
    diskio(SAVE_POSITION, 0, nullptr);
    rt_errno = 0;
    xfer.name = "putsects";
    if (dos_create(path, 0, &xfer.handle) != 0) {
        xfer.handle = -1;
        return sectsfail();
    }
    // Placed before the run without a read: the first move lands on first.
    sector = first == 0 ? diskinfo.nsectors - 1 : first - 1;
    int display = settings[ST_DISPLAY].value;
    for (int i = 0; i < count; i++) {
        if (dos_kbhit())
            break;
        if (display) {
            int w = cprint("%d", i);
            while (w-- > 0) cputc('\b');
        }
        diskio(MOVE_SECTOR, 1, secbuf);     // a read error stays pending; the copy goes on
        uint16_t done = 0;
        if (dos_write(xfer.handle, secbuf, diskinfo.secsize, &done) != 0)
            return sectsfail();
        if (done < diskinfo.secsize) {
            rt_errno = DOSERR_DISKFULL;
            return sectsfail();
        }
    }
    dos_close(xfer.handle);
    xfer.handle = -1;
    diskio(RESTORE_POSITION, 0, nullptr);
    return 1;
}
