// Libraries only some media need (libnbd, libewf, libdsk) are loaded when the first such
// medium is opened, not at every start: a raw image or a device then pays for none of
// them. Each library's file defines the calls its back-end makes, each reaching the
// library's own function once it is loaded; a call the file lacks fails the link.
#pragma once

#include <dlfcn.h>

// The library's entry NAME, or null when the library (LIB null) or the entry is missing.
template <class F> F *lazy_entry(void *lib, const char *name) {
    return lib ? reinterpret_cast<F *>(dlsym(lib, name)) : nullptr;
}

// ret name(params), calling the library's name(args) where LIB() is the loaded library;
// FAIL when it cannot be reached ((void)0 for a call that returns nothing).
#define VX_LAZYCALL(lib, ret, name, params, args, fail)                \
    ret name params {                                                  \
        static ret(*const f) params = lazy_entry<ret params>(lib(), #name); \
        return f ? f args : fail;                                      \
    }
