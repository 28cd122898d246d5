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
VX_NBDCALL(int, nbd_connect_unix, (nbd_handle * h, const char *sock), (h, sock), -1)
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
