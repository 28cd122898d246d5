// The host command line taken apart: host options (all beginning with --) by the option
// tables, images by position, and the rest left for VORBIX. Nothing is opened for
// writing here; mounting what it names is host_mountall's.
#include "platform/media/vsize.h"
#include "platform/host/optable.h"
#include "platform/bios/hostmsg.h"
#include "platform/dos.h"
#include "platform/dos/drives_table.h"
#include "platform/host/reportargs.h"
#include "platform/machine.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int host_refuse(const std::string &arg, const std::string &why) {
    host_message(arg.c_str(), why.c_str());
    return EXIT_BADARGS;
}

namespace {

// A VORBIX command-line option form: "-x", "+x", "/x" (a "/" argument with no second
// "/", so absolute host paths are not taken for options) and "X:".
bool optionform(const char *a) {
    if (a[0] == '-' || a[0] == '+') return true;
    if (a[0] == '/') return std::strchr(a + 1, '/') == nullptr;
    char c = a[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && a[1] == ':';
}

// A VORBIX option with its value attached may hold a host path of its own (/x/tmp/A.INI);
// when no such image exists it is that option, not a missing image.
bool valueoption(const char *a) {
    return a[0] == '/' && a[1] && std::strchr("frxsFRXS", a[1]);
}

// The VORBIX options that take their value from the next argument when they have none.
bool takesnext(const char *a) {
    return a[0] == '/' && std::strchr("frxs", a[1]) && a[1] && a[2] == 0;
}

bool isimage(const char *a, uint64_t *size) {
    struct stat st;
    if (stat(a, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        *size = (uint64_t)st.st_size;
        // A container: the size of the disk inside, which a floppy's letter follows.
        int fd = open(a, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            container_disksize(a, fd, *size, size);
            close(fd);
        }
        return true;
    }
    if (!S_ISBLK(st.st_mode)) return false;
    *size = 0;                     // a device's size: a read-only look
    int fd = open(a, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        off_t end = lseek(fd, 0, SEEK_END);
        if (end > 0) *size = (uint64_t)end;
        close(fd);
    }
    return true;
}

const optrow *findrow(const std::string &name) {
    for (size_t k = 0; k < nhost_rows; k++)
        if (name == host_rows[k].name) return &host_rows[k];
    for (size_t k = 0; k < nreport_rows; k++)
        if (name == report_rows[k].name) return &report_rows[k];
    return nullptr;
}

// argv[i], an option, by its row: its value (a value from the next argument moves i on),
// the refusals every row of its kind shares, "given twice", then its own function.
int takeoption(hostcmd &c, int &i, std::vector<const optrow *> &seen) {
    optgiven o;
    o.token = c.argv[i];
    const char *eq = std::strchr(o.token, '=');
    o.hasval = eq != nullptr;
    o.name = o.hasval ? std::string(o.token, eq) : std::string(o.token);
    o.val = nullptr;
    const optrow *row = findrow(o.name);
    if (!row) return host_refuse(o.token, "unknown host option (see --help)");
    if (row->kind == OPT_FLAG || (row->kind == OPT_MAYBE && !o.hasval)) {
        if (o.hasval) return host_refuse(o.token, "takes no value");
        o.shown = o.token;
    } else if (row->kind == OPT_OPTIONAL) {
        if (o.hasval) o.val = eq + 1;
        else if (i + 1 < c.argc && std::strncmp(c.argv[i + 1], "--", 2) != 0) o.val = c.argv[++i];
        o.shown = o.val && !o.hasval ? o.name + " " + o.val : std::string(o.token);
    } else {
        if (o.hasval) o.val = eq + 1;
        else if (i + 1 >= c.argc) return host_refuse(o.token, row->missing);
        else o.val = c.argv[++i];
        std::string spaced = o.name + " " + o.val;
        // "--screen-log --headless" is a missing name (an unset variable, say), not a file
        // to create; a name like that can still be given as ./--x, a value as --x=VALUE
        bool option = !o.hasval && std::strncmp(o.val, "--", 2) == 0;
        if (row->kind == OPT_FILE && !*o.val) return host_refuse(o.token, row->missing);
        if (row->kind == OPT_FILE && option) return host_refuse(spaced, "needs a file name, not an option");
        if (row->kind == OPT_VALUE && option)
            return host_refuse(spaced, "needs a value, not an option (write " + o.name + "=VALUE)");
        o.shown = row->show == SHOW_TOKEN || (row->show == SHOW_GIVEN && o.hasval) ? std::string(o.token) : spaced;
    }
    if (row->once) {
        for (const optrow *s : seen)
            if (s == row) return host_refuse(o.shown, "given twice");
        seen.push_back(row);
    }
    return row->take(c, o);
}

}  // namespace

int host_parse(int argc, char **argv, hostcmd &c) {
    c.argc = argc;
    c.argv = argv;
    *c.nrest = 0;
    c.rest[(*c.nrest)++] = argv[0];
    std::vector<const optrow *> seen;
    bool hostdone = false, value = false;
    for (int i = 1; i < argc; i++) {
        char *a = argv[i];
        if (!hostdone && !value && std::strncmp(a, "--", 2) == 0) {
            if (a[2] == 0 || a[2] == '=') hostdone = true;      // "--": the rest is VORBIX's
            else if (int rc = takeoption(c, i, seen)) return rc;
            continue;
        }
        uint64_t size = 0;
        if (!value && !hostdone && !optionform(a) && isimage(a, &size)) {
            hostreq r{};
            r.kind = DRV_IMAGE;
            r.letter = -1;
            r.path = r.arg = a;
            r.floppysize = floppy_class(size) >= 0;
            c.reqs.push_back(r);
            continue;
        }
        struct stat st;
        if (!value && !hostdone && !optionform(a) && stat(a, &st) == 0 && S_ISDIR(st.st_mode))
            return host_refuse(a, std::string("a directory; use --folder X:=") + a);
        // Not an option form and not there, but written like a file name: a missing image.
        if (!value && !hostdone && !optionform(a) && !valueoption(a) &&
            (std::strchr(a, '/') || std::strchr(a, '.'))) {
            return host_refuse(a, stat(a, &st) == 0 ? "not an image file or block device" : "no such image file");
        }
        value = takesnext(a);
        if (*c.nrest >= 255) return host_refuse(a, "too many arguments");
        c.rest[(*c.nrest)++] = a;
    }
    c.rest[*c.nrest] = nullptr;
    return 0;
}

int host_parseargs(int argc, char **argv, hostopts *o, char **rest, int *nrest) {
    *o = hostopts{};
    report_reset_args();
    hostcmd c;
    c.o = o;
    c.rest = rest;
    c.nrest = nrest;
    if (int rc = host_parse(argc, argv, c)) return rc;
    return host_mountall(c);
}
