// The host files a run writes, checked once every drive is mounted and before any of
// them is opened: none may be a mounted image or device (imageguard.cpp), by whatever
// name it is given, standard output and standard error included.
#include "platform/host/outputs.h"
#include "platform/host/optable.h"
#include "platform/dos/drives_table.h"
#include "platform/machine.h"

#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int refused(const std::string &arg, int d) {
    return host_refuse(arg, std::string("that is the image of drive ") + (char)('A' + d) + ":");
}

}  // namespace

int host_checkoutputs(const hostopts *o) {
    struct stat st;
    // Standard error onto an image leaves nowhere to say so: it is closed off first, so
    // that not even the refusal reaches the image.
    if (fstat(2, &st) == 0 && drv_imageof(st) >= 0) {
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) dup2(null, 2);
        if (null > 2) close(null);
        return EXIT_BADARGS;
    }
    if (fstat(1, &st) == 0) {
        int d = drv_imageof(st);
        if (d >= 0) return refused("standard output", d);
    }
    if (o->screenlog && std::strcmp(o->screenlog, "-") != 0) {
        int d = drv_imagenamed(o->screenlog);
        if (d >= 0) return refused(std::string("--screen-log ") + o->screenlog, d);
    }
    if (o->journal) {
        int d = drv_imagenamed(o->journal);
        if (d >= 0) return refused(std::string("--journal ") + o->journal, d);
    }
    return 0;
}
