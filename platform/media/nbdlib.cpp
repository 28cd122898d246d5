// libnbd is loaded when the first container is opened, not at every start: with what it
// brings along (TLS, XML and Unicode libraries, a score of them) it took about 2.5 ms
// of every start, a raw image or a device included. These are the calls the NBD
// back-end makes, each reaching the library's own function once it is loaded; without
// the library a handle cannot be had (nbd_create gives none) and nothing else is reached.
#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <libnbd.h>

namespace {

void *library() {
    static void *lib = dlopen("libnbd.so.0", RTLD_NOW | RTLD_LOCAL);
    return lib;
}

template <class F> F *entry(const char *name) {
    void *lib = library();
    return lib ? reinterpret_cast<F *>(dlsym(lib, name)) : nullptr;
}

}  // namespace

// ret name(params), calling the library's name(args); fail when it cannot be reached.
#define VX_NBDCALL(ret, name, params, args, fail)                  \
    ret name params {                                              \
        static ret(*const f) params = entry<ret params>(#name);     \
        return f ? f args : fail;                                  \
    }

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

void nbd_close(nbd_handle *h) {
    static void (*const f)(nbd_handle *) = entry<void(nbd_handle *)>("nbd_close");
    if (f) f(h);
}
}
