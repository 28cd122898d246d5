// libewf, loaded with the first EWF image (ewf.cpp's calls).
#include "platform/media/container.h"
#include "platform/media/lazylib.h"

#include <libewf.h>

namespace {

// dlopen runs once, at the first call, and its result is kept for the life of the process: a
// failed load is not tried again. RTLD_LOCAL keeps the library's symbols out of the global lookup.
void *library() {
    static void *lib = dlopen("libewf.so.2", RTLD_NOW | RTLD_LOCAL);
    return lib;
}

}  // namespace

// Asking is enough to load the library, so the first call may bear the cost of dlopen.
bool ewflib_loaded() { return library() != nullptr; }

// Names library() as the source for every wrapper below; params declares a call's arguments and
// args passes them on.
#define VX_EWFCALL(ret, name, params, args, fail) VX_LAZYCALL(library, ret, name, params, args, fail)

extern "C" {
// The fail value -1 is also what libewf returns on error; libewf_error_free returns nothing and
// gets (void)0.
VX_EWFCALL(int, libewf_glob,
           (const char *name, size_t len, uint8_t format, char **names[], int *n, libewf_error_t **e),
           (name, len, format, names, n, e), -1)
VX_EWFCALL(int, libewf_glob_free, (char *names[], int n, libewf_error_t **e), (names, n, e), -1)
VX_EWFCALL(int, libewf_error_sprint, (libewf_error_t * e, char *text, size_t size), (e, text, size), -1)
VX_EWFCALL(void, libewf_error_free, (libewf_error_t * *e), (e), (void)0)
VX_EWFCALL(int, libewf_handle_initialize, (libewf_handle_t * *h, libewf_error_t **e), (h, e), -1)
VX_EWFCALL(int, libewf_handle_open,
           (libewf_handle_t * h, char *const names[], int n, int flags, libewf_error_t **e),
           (h, names, n, flags, e), -1)
VX_EWFCALL(ssize_t, libewf_handle_read_random,
           (libewf_handle_t * h, void *buf, size_t n, off64_t at, libewf_error_t **e), (h, buf, n, at, e), -1)
VX_EWFCALL(int, libewf_handle_get_media_size, (libewf_handle_t * h, size64_t *size, libewf_error_t **e),
           (h, size, e), -1)
VX_EWFCALL(int, libewf_handle_get_bytes_per_sector, (libewf_handle_t * h, uint32_t *size, libewf_error_t **e),
           (h, size, e), -1)
VX_EWFCALL(int, libewf_handle_close, (libewf_handle_t * h, libewf_error_t **e), (h, e), -1)
VX_EWFCALL(int, libewf_handle_free, (libewf_handle_t * *h, libewf_error_t **e), (h, e), -1)
}
