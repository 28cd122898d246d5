// The program's environment (a copy of the host's, with COMSPEC always set) and its own
// path, which places VORBIX.INI and VORBIX.SAV in the user's configuration directory.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/files_internal.h"

extern char **environ;

namespace vxf {

// Entries "NAME=value"; each kept in its own block so a value handed out stays put
// until that variable is replaced.
static std::vector<std::unique_ptr<std::string>> g_env;
static int g_envready = 0;
static std::string g_progpath;

static std::unique_ptr<std::string> *findvar(const char *name, size_t n) {
    for (auto &e : g_env)
        if (e->size() > n && e->compare(0, n, name, n) == 0 && (*e)[n] == '=') return &e;
    return nullptr;
}

static void envsetup() {
    g_env.clear();
    for (char **e = environ; e && *e; e++)
        if (strchr(*e, '=')) g_env.push_back(std::make_unique<std::string>(*e));
    if (!findvar("COMSPEC", 7)) {
        const char *sh = getenv("SHELL");
        g_env.push_back(std::make_unique<std::string>(
            std::string("COMSPEC=") + (sh && *sh ? sh : "/bin/sh")));
    }
    g_envready = 1;
}

void env_reset() {
    envsetup();
    g_progpath.clear();
}

// The environment as a child program gets it (valid until the next change).
std::vector<const char *> env_block() {
    if (!g_envready) envsetup();
    std::vector<const char *> v;
    for (auto &e : g_env) v.push_back(e->c_str());
    v.push_back(nullptr);
    return v;
}

} // namespace vxf

using namespace vxf;

const char *dos_getenv(const char *name) {
    if (!g_envready) envsetup();
    if (!name || !*name) return nullptr;
    auto *e = findvar(name, strlen(name));
    return e ? (*e)->c_str() + strlen(name) + 1 : nullptr;
}

int dos_putenv(const char *entry) {
    if (!g_envready) envsetup();
    const char *eq = entry ? strchr(entry, '=') : nullptr;
    if (!eq || eq == entry) return DOSERR_FUNCTION;
    size_t n = size_t(eq - entry);
    auto *e = findvar(entry, n);
    if (eq[1] == 0) {                           // "NAME=" removes the variable
        if (e) g_env.erase(g_env.begin() + (e - g_env.data()));
        return 0;
    }
    if (e) *e = std::make_unique<std::string>(entry);
    else g_env.push_back(std::make_unique<std::string>(entry));
    return 0;
}

const char *dos_progpath() {
    if (g_progpath.empty()) {
        const char *x = getenv("XDG_CONFIG_HOME");
        std::string base;
        if (x && x[0] == '/') {
            base = x;
        } else {
            const char *home = getenv("HOME");
            if (!home || !*home) {
                struct passwd *pw = getpwuid(getuid());
                home = pw && pw->pw_dir ? pw->pw_dir : "/";
            }
            base = home;
            while (!base.empty() && base.back() == '/') base.pop_back();
            base += "/.config";
        }
        g_progpath = base + "/vorbix/VORBIX.EXE";
    }
    return g_progpath.c_str();
}
