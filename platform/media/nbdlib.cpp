// libnbd, loaded with the first container (with what it brings along -- TLS, XML and
// Unicode libraries, a score of them -- it took about 2.5 ms of every start). Without
// the library a handle cannot be had (nbd_create gives none) and nothing else is reached.
#include "platform/media/lazylib.h"

#include <cstddef>
#include <cstdint>
#include <libnbd.h>

namespace {

void *library() {
    static void *lib = dlopen("libnbd.so.0", RTLD_NOW | RTLD_LOCAL);
    return lib;
}

}  // namespace

#define VX_NBDCALL(ret, name, params, args, fail) VX_LAZYCALL(library, ret, name, params, args, fail)

extern "C" {
VX_NBDCALL(nbd_handle *, nbd_create, (void), (), nullptr)
VX_NBDCALL(int, nbd_aio_connect_socket, (nbd_handle * h, int sock), (h, sock), -1)
VX_NBDCALL(int, nbd_aio_is_ready, (nbd_handle * h), (h), 0)
VX_NBDCALL(int, nbd_aio_is_dead, (nbd_handle * h), (h), 1)
VX_NBDCALL(int, nbd_aio_is_closed, (nbd_handle * h), (h), 1)
VX_NBDCALL(int, nbd_poll, (nbd_handle * h, int timeout), (h, timeout), -1)
VX_NBDCALL(const char *, nbd_get_error, (void), (), "libnbd could not be loaded")
VX_NBDCALL(int64_t, nbd_aio_pread,
           (nbd_handle * h, void *buf, size_t n, uint64_t at, nbd_completion_callback cb, uint32_t flags),
           (h, buf, n, at, cb, flags), -1)
VX_NBDCALL(int, nbd_aio_command_completed, (nbd_handle * h, uint64_t cookie), (h, cookie), -1)
VX_NBDCALL(int, nbd_aio_in_flight, (nbd_handle * h), (h), -1)
VX_NBDCALL(int, nbd_aio_get_fd, (nbd_handle * h), (h), -1)
VX_NBDCALL(int, nbd_aio_notify_read, (nbd_handle * h), (h), -1)
VX_NBDCALL(int, nbd_shutdown, (nbd_handle * h, uint32_t flags), (h, flags), -1)
VX_NBDCALL(int, nbd_pread, (nbd_handle * h, void *buf, size_t n, uint64_t at, uint32_t flags),
           (h, buf, n, at, flags), -1)
VX_NBDCALL(int, nbd_pwrite, (nbd_handle * h, const void *buf, size_t n, uint64_t at, uint32_t flags),
           (h, buf, n, at, flags), -1)
VX_NBDCALL(int, nbd_flush, (nbd_handle * h, uint32_t flags), (h, flags), -1)
VX_NBDCALL(int64_t, nbd_get_size, (nbd_handle * h), (h), -1)
VX_NBDCALL(void, nbd_close, (nbd_handle * h), (h), (void)0)
}
