// libdsk, loaded with the first floppy archive (floppyarc.cpp's calls).
#include "platform/media/container.h"
#include "platform/media/lazylib.h"

#include <libdsk.h>

namespace {

void *library() {
    // The static initialiser runs dlopen once, on the first call, and a null result is kept too,
    // so a failed load is not tried again. RTLD_NOW makes unresolved symbols fail here instead of
    // at a later call.
    static void *lib = dlopen("libdsk.so.4", RTLD_NOW | RTLD_LOCAL);
    return lib;
}

}  // namespace

bool dsklib_loaded() { return library() != nullptr; }

#define VX_DSKCALL(ret, name, params, args, fail) VX_LAZYCALL(library, ret, name, params, args, fail)

extern "C" {
// The parentheses keep each list's commas inside one macro argument; names in the second must
// match the first.
VX_DSKCALL(dsk_err_t, dsk_open, (DSK_PDRIVER * drv, const char *name, const char *type, const char *compress),
           (drv, name, type, compress), DSK_ERR_NOTME)
VX_DSKCALL(dsk_err_t, dsk_getgeom, (DSK_PDRIVER drv, DSK_GEOMETRY *g), (drv, g), DSK_ERR_NOTME)
VX_DSKCALL(dsk_err_t, dsk_lread, (DSK_PDRIVER drv, const DSK_GEOMETRY *g, void *buf, dsk_lsect_t s),
           (drv, g, buf, s), DSK_ERR_NOTME)
VX_DSKCALL(dsk_err_t, dsk_close, (DSK_PDRIVER * drv), (drv), DSK_ERR_NOTME)
VX_DSKCALL(char *, dsk_strerror, (dsk_err_t e), (e), const_cast<char *>("libdsk could not be loaded"))
}
