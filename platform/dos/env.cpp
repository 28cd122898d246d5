// The program's environment (a copy of the host's, with COMSPEC always set) and its own
// path, which places VORBIX.INI and VORBIX.SAV in the user's configuration directory,
// with the alias "[config]" for that directory when its host path is too long for DOS.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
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
static std::string g_configdir;
static std::string g_workdir, g_workpath;
static int g_workread = 0;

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
    g_configdir.clear();
    g_workdir.clear();
    g_workpath.clear();
    g_workread = 0;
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

// The configuration directory on the host: $XDG_CONFIG_HOME/vorbix when that is an
// absolute path, else ~/.config/vorbix. Fixed at the first use after a reset, so a later
// change of the host environment cannot move where the alias points.
const std::string &vxf::config_dir() {
    if (g_configdir.empty()) {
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
        while (!base.empty() && base.back() == '/') base.pop_back();
        g_configdir = base + "/vorbix";
    }
    return g_configdir;
}

// The program keeps paths in 80-byte buffers, as DOS does. A configuration directory
// deeper than that is handed over as the alias, which path_parse maps back.
const char *dos_progpath() {
    if (g_progpath.empty()) {
        g_progpath = config_dir() + "/VORBIX.EXE";
        if (g_progpath.size() > PROGPATHMAX) g_progpath = std::string(CONFIG_ALIAS) + "\\VORBIX.EXE";
    }
    return g_progpath.c_str();
}

// The working directory the program was started in, read once after a reset.
const std::string &vxf::work_dir() {
    if (!g_workread) {
        char buf[4096];
        g_workdir = getcwd(buf, sizeof buf) ? buf : "";
        g_workread = 1;
    }
    return g_workdir;
}

// Room for the directory and "\VORBIX.INI" in the program's path buffers.
const char *dos_workdir() {
    if (g_workpath.empty() && !work_dir().empty())
        g_workpath = work_dir().size() + 11 > PROGPATHMAX ? WORKDIR_ALIAS : work_dir();
    return g_workpath.c_str();
}

// "[config]\NAME" or "[cwd]\NAME": one valid 8.3 name directly in that directory.
// Nothing else passes, so an alias can reach no other file of the machine.
int vxf::config_alias(const char *path, std::string *host) {
    struct alias { const char *name; const std::string &(*dir)(); };
    static const alias aliases[] = {
        // alias          directory
        {CONFIG_ALIAS, config_dir},
        {WORKDIR_ALIAS, work_dir},
    };
    static_assert(sizeof aliases / sizeof aliases[0] == 2);
    for (const alias &a : aliases) {
        size_t n = strlen(a.name);
        if (strncasecmp(path, a.name, n) != 0) continue;
        const char *name = path + n;
        if (*name != '\\' && *name != '/') return DOSERR_NOPATH;
        name++;
        name11 fcb;
        if (strchr(name, '\\') || strchr(name, '/') || !name_fromhost(name, &fcb)) return DOSERR_NOPATH;
        if (a.dir().empty()) return DOSERR_NOPATH;
        *host = a.dir() + "/" + name;
        return 0;
    }
    return -1;
}

// The configuration directory is made, private to the user, on the first file created
// in it; directories above it that are missing are made the same way.
void vxf::makeconfigdir(const std::string &path) {
    const std::string &dir = config_dir();
    size_t ps = path.rfind('/');
    if (ps == std::string::npos || path.compare(0, ps, dir) != 0 || ps != dir.size()) return;
    for (size_t i = 1; i <= dir.size(); i++)
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
}
