// DOS names and paths: 8.3 names in their 11-byte form, drive letters, both separators,
// "." and "..", host paths of the machine and the configuration directory's alias.
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/driveops.h"

namespace vxf {

// Characters DOS accepts in a name besides letters and digits.
static bool namechar(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    if (c >= 0x80) return true;
    return strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

static uint8_t upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; }

int name_tofcb(const char *s, size_t n, int wild, name11 *out) {
    out->fill(' ');
    if (n == 1 && s[0] == '.') { (*out)[0] = '.'; return 0; }
    if (n == 2 && s[0] == '.' && s[1] == '.') { (*out)[0] = '.'; (*out)[1] = '.'; return 0; }
    size_t i = 0;
    int field = 0, pos = 0, star = 0, any = 0;
    for (; i < n; i++) {
        uint8_t c = uint8_t(s[i]);
        if (c == '.') {
            if (field == 1) return 1;             // a second dot
            field = 1; pos = 0; star = 0;
            continue;
        }
        int lim = field ? 3 : 8, base = field ? 8 : 0;
        if (wild && (c == '*' || c == '?')) {
            if (c == '*') {
                for (int k = pos; k < lim; k++) (*out)[base + k] = '?';
                pos = lim; star = 1;
            } else if (!star && pos < lim) {
                (*out)[base + pos++] = '?';
            }
            any = 1;
            continue;
        }
        // The file services take a blank inside a name, as a directory entry may hold
        // one; a name that begins with a blank is none (below).
        if (!namechar(c) && c != ' ') return 1;
        if (!star && pos < lim) (*out)[base + pos++] = upper(c);
        if (field == 0) any = 1;
    }
    (void)any;
    return (*out)[0] == ' ' ? 1 : 0;          // no name before the dot
}

int name_fromhost(const char *host, name11 *out) {
    size_t n = strlen(host), dot = n;
    if (n == 0) return 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(host[i]);
        if (c >= 0x80) return 0;                  // no code page mapping for host bytes
        if (c == '.') {
            if (dot != n) return 0;
            dot = i;
        } else if (!namechar(c)) {
            return 0;
        }
    }
    if (dot == 0 || dot > 8 || n - (dot == n ? n : dot + 1) > 3) return 0;
    if (dot != n && dot + 1 == n) return 0;       // "NAME." is not a host 8.3 name
    return name_tofcb(host, n, 0, out) == 0;
}

// Only trailing blanks are padding: a volume label keeps the blanks inside it.
void name_format(const name11 &n, char *buf) {
    int k = 0, nend = 8, eend = 11;
    while (nend > 0 && n[nend - 1] == ' ') nend--;
    while (eend > 8 && n[eend - 1] == ' ') eend--;
    for (int i = 0; i < nend; i++) buf[k++] = char(n[i]);
    if (eend > 8) {
        buf[k++] = '.';
        for (int i = 8; i < eend; i++) buf[k++] = char(n[i]);
    }
    buf[k] = 0;
}

bool name_match(const name11 &pat, const name11 &n) {
    for (int i = 0; i < 11; i++)
        if (pat[i] != '?' && upper(pat[i]) != upper(n[i])) return false;
    return true;
}

bool name_isdots(const name11 &n) {
    return n[0] == '.' && (n[1] == ' ' || (n[1] == '.' && n[2] == ' '));
}

static int issep(char c) { return c == '\\' || c == '/'; }

int path_parse(const char *path, int flags, dpath *out) {
    *out = dpath{};
    if (!path) return DOSERR_NOPATH;
    std::string h;
    int alias = (flags & P_HOST) ? config_alias(path, &h) : -1;
    if (alias > 0) return alias;
    if (alias == 0 || ((flags & P_HOST) && (path[0] == '/' || (path[0] == '~' && path[1] == '/')))) {
        if (alias == 0) {
            // the configuration directory's alias, already a host path
        } else if (path[0] == '~') {
            // Without HOME, the account's home; never "" (that would make ~/x the root's /x).
            const char *home = getenv("HOME");
            if (!home || !*home) {
                struct passwd *pw = getpwuid(getuid());
                home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : nullptr;
            }
            if (!home) return DOSERR_NOPATH;
            h = home;
            while (!h.empty() && h.back() == '/') h.pop_back();
            h += path + 1;
        } else {
            h = path;
        }
        for (char &c : h) if (c == '\\') c = '/';
        out->host = 1;
        out->hostpath = h;
        out->hasname = 1;
        // The 8.3 form of the last part, for a search; blank when it has none.
        size_t slash = h.rfind('/');
        if (name_tofcb(h.data() + slash + 1, h.size() - slash - 1, (flags & P_WILD) != 0,
                       &out->name))
            out->name.fill(' ');
        return 0;
    }
    const char *p = path;
    int d0 = dos_getdrive();
    if (p[0] && p[1] == ':') {
        uint8_t c = upper(uint8_t(p[0]));
        if (c < 'A' || c > 'Z') return DOSERR_DRIVE;
        d0 = c - 'A';
        p += 2;
    }
    if (!drive_backend(d0)) return DOSERR_DRIVE;
    out->d0 = d0;
    std::vector<name11> comps;
    if (issep(*p)) {
        while (issep(*p)) p++;
    } else {
        comps = curdir_of(d0);
    }
    // Split into components; the last one is the name unless the path ends in a separator.
    std::vector<std::string> parts;
    std::string cur;
    int trailing = 0;
    for (; *p; p++) {
        if (issep(*p)) {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
            trailing = 1;
        } else {
            cur += *p;
            trailing = 0;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    (void)trailing;
    size_t last = parts.size();
    int named = 0;
    if (!(flags & P_ALLDIR) && !parts.empty() && !cur.empty() && parts.back() != "." &&
        parts.back() != "..")
        named = 1, last = parts.size() - 1;
    for (size_t i = 0; i < last; i++) {
        const std::string &s = parts[i];
        if (s == ".") continue;
        if (s == "..") { if (!comps.empty()) comps.pop_back(); continue; }
        name11 n;
        if (name_tofcb(s.data(), s.size(), 0, &n)) return DOSERR_NOPATH;
        comps.push_back(n);
        if (comps.size() > 32) return DOSERR_NOPATH;
    }
    out->dirs = comps;
    if (named) {
        const std::string &s = parts.back();
        if (name_tofcb(s.data(), s.size(), (flags & P_WILD) != 0, &out->name))
            return DOSERR_NOFILE;
        out->hasname = 1;
    }
    return 0;
}

} // namespace vxf
