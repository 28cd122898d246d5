// The write lock of an image: an open-file-description lock on the whole file, owned by
// the open and not the process, so that even two mounts in one process exclude each
// other and a fork (the shell command) does not share it.
#include "platform/media/imagelock.h"

#include <cerrno>
#include <fcntl.h>

int image_lock(int fd) {
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;               // to the end, however far the file grows
    if (fcntl(fd, F_OFD_SETLK, &l) == 0) return LOCK_TAKEN;
    return errno == EAGAIN || errno == EACCES ? LOCK_HELD : LOCK_NONE;
}
