// The report options of the host command line. Everything about them is checked here,
// before anything is opened for writing: the sector lists are read whole (a list file
// and a ddrescue map are read once, at start), the SVG's folder must exist.
#include "platform/host/reportargs.h"
#include "platform/host/optable.h"
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/report.h"
#include "platform/machine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char report_helphead[] =
    "\n"
    "Reports: log the drive (the first image, or the drive letter X: given after the\n"
    "images), print, and end without the command loop. Exit 0: nothing found, 1: something\n"
    "found, 2: the drive cannot be read. Tab-separated lines under a header line:\n";

namespace {

enum { FINDTEXTMAX = 255, LISTFILEMAX = 64 << 20 };

struct {
    dosreport r{};
    std::vector<dosrange> ranges;
    std::string text, mapfile, arg;    // arg: the report option, for messages
    std::string partname;
    const char *path = nullptr;        // --list=PATH
    int json = 0, nocase = 0;
    std::vector<const char *> paths;   // --undelete PATH, each
    std::string todir, toshown, tosub;   // --to DIR: as given, as refusals name it, to be made
    std::string firstshown, forceshown;  // --first-char, --force as given
} st;

// A number in decimal or with 0x in hexadecimal, all of [s, end); false when it is none.
bool number(const char *s, const char *end, uint64_t *v) {
    int base = 10;
    if (end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (s == end) return false;
    uint64_t x = 0;
    for (; s < end; s++) {
        int d = *s >= '0' && *s <= '9' ? *s - '0'
                : base == 16 && *s >= 'a' && *s <= 'f' ? *s - 'a' + 10
                : base == 16 && *s >= 'A' && *s <= 'F' ? *s - 'A' + 10 : -1;
        if (d < 0) return false;
        if (x > (UINT64_MAX - d) / base) return false;
        x = x * base + d;
    }
    *v = x;
    return true;
}

// Sector numbers and ranges separated by commas or white space ("100,200-299"), '#' to
// the end of a line a comment. "" when taken, else why not.
std::string sectorlist(const std::string &text, std::vector<dosrange> *out) {
    size_t i = 0, n = text.size();
    auto sep = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < n) {
        if (sep(text[i])) {
            i++;
            continue;
        }
        if (text[i] == '#') {
            while (i < n && text[i] != '\n') i++;
            continue;
        }
        size_t j = i;
        while (j < n && !sep(text[j]) && text[j] != '#') j++;
        std::string item = text.substr(i, j - i);
        const char *s = item.c_str(), *e = s + item.size();
        const char *dash = strchr(s, '-');
        uint64_t a = 0, b = 0;
        bool ok = dash ? number(s, dash, &a) && number(dash + 1, e, &b) : number(s, e, &a);
        if (!dash) b = a;
        if (!ok || a > UINT32_MAX || b > UINT32_MAX)
            return "'" + item + "' is no sector number or range (100, 200-299)";
        if (b < a) return "'" + item + "': the range ends before it starts";
        out->push_back({a, b});
        i = j;
    }
    return "";
}

// A ddrescue map: comment lines (#), the status line (current position and status,
// perhaps the pass), then "position size status" a line. Its areas whose status is not
// '+' (finished) are taken, in bytes. "" when taken, else why not.
std::string rescuemap(const std::string &text, std::vector<dosrange> *out) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0, statusline = 0;
    while (std::getline(in, line)) {
        lineno++;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream f(line);
        std::vector<std::string> w;
        for (std::string x; f >> x;) w.push_back(x);
        if (w.empty()) continue;
        auto num = [](const std::string &x, uint64_t *v) { return number(x.c_str(), x.c_str() + x.size(), v); };
        uint64_t pos = 0, size = 0, pass = 0;
        std::string where = "line " + std::to_string(lineno) + ": ";
        if (!statusline) {
            if ((w.size() != 2 && w.size() != 3) || !num(w[0], &pos) || w[1].size() != 1 ||
                !strchr("?*/-FGS+", w[1][0]) || (w.size() == 3 && !num(w[2], &pass)))
                return where + "not the status line of a ddrescue map";
            statusline = 1;
            continue;
        }
        if (w.size() != 3 || !num(w[0], &pos) || !num(w[1], &size) || w[2].size() != 1 ||
            !strchr("?*/-+", w[2][0]))
            return where + "not a line of a ddrescue map (position size status)";
        if (size && pos + size - 1 < pos) return where + "the area runs past 2^64 bytes";
        if (w[2][0] != '+' && size) out->push_back({pos, pos + size - 1});
    }
    if (!statusline) return "no ddrescue map lines in it";
    return "";
}

// The whole of a list file, at most LISTFILEMAX bytes; "" when read, else why not.
std::string readlist(const std::string &path, std::string *text) {
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0) return strerror(errno);
    if (S_ISDIR(sb.st_mode)) return "is a directory";
    // A fifo would hold the start up until someone writes to it, a device would be read
    // without end: a list is a file.
    if (!S_ISREG(sb.st_mode)) return "not a regular file";
    std::ifstream f(path, std::ios::binary);
    if (!f) return strerror(errno);
    std::vector<char> buf(1 << 16);
    while (f) {
        f.read(buf.data(), (std::streamsize)buf.size());
        text->append(buf.data(), (size_t)f.gcount());
        if (text->size() > LISTFILEMAX) return "larger than 64 MB";
    }
    return "";
}

int owners(const std::string &arg, const std::string &val) {
    if (val.empty()) return host_refuse(arg, "needs a sector list, @FILE or a ddrescue map");
    std::string why;
    if (val[0] == '@') {
        std::string text;
        why = readlist(val.substr(1), &text);
        if (!why.empty()) return host_refuse(arg, why);
        why = sectorlist(text, &st.ranges);
        if (!why.empty() && rescuemap(text, &st.ranges).empty())
            return host_refuse(arg, "a ddrescue map is named without the @");
    } else {
        // Numbers first: a file that happens to be called "100" does not hide the sector.
        why = sectorlist(val, &st.ranges);
        struct stat sb;
        if (!why.empty() && stat(val.c_str(), &sb) == 0) {
            std::string text;
            st.ranges.clear();
            why = readlist(val, &text);
            if (why.empty()) why = rescuemap(text, &st.ranges);
            if (!why.empty()) why = "not a ddrescue map: " + why;
            st.r.inbytes = 1;
        }
    }
    if (!why.empty()) return host_refuse(arg, why);
    st.r.kind = RPT_OWNERS;
    return 1;
}

// The SVG's path for the program: absolute, so that DOS takes it as a host path and
// never as a file on a drive; its folder must be there to write into.
int mapfile(const std::string &arg, const std::string &val) {
    if (val.empty()) return host_refuse(arg, "needs a file name");
    std::string path = val;
    if (val[0] != '/' && val.compare(0, 2, "~/") != 0) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return host_refuse(arg, "the working directory is not known");
        path = std::string(cwd) + "/" + val;
    }
    std::string host = path;
    if (host.compare(0, 2, "~/") == 0) {
        const char *home = getenv("HOME");
        host = std::string(home ? home : "") + host.substr(1);
    }
    if (!host.empty() && host.back() == '/') return host_refuse(arg, "names a directory, not a file");
    std::string dir = host.substr(0, host.rfind('/'));
    struct stat sb;
    if (stat(dir.empty() ? "/" : dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode))
        return host_refuse(arg, "no such directory to write the map into");
    if (access(dir.empty() ? "/" : dir.c_str(), W_OK) != 0) return host_refuse(arg, strerror(errno));
    if (stat(host.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return host_refuse(arg, "names a directory, not a file");
    st.mapfile = path;
    return 1;
}

}  // namespace

int report_asked() { return st.r.kind != 0; }

void report_reset_args() {
    st.r = dosreport{};
    st.ranges.clear();
    st.text.clear();
    st.mapfile.clear();
    st.arg.clear();
    st.json = st.nocase = 0;
    st.path = nullptr;
    st.paths.clear();
    st.todir.clear();
    st.toshown.clear();
    st.tosub.clear();
    st.firstshown.clear();
    st.forceshown.clear();
}

namespace {

// One report a run: a second would be dropped or mixed into the first one's lines. The
// map's two pictures (--map, --map-text) are one report.
int onereport(const optgiven &a, bool mapping, bool undelete = false) {
    if (st.r.kind && !(mapping && st.r.kind == RPT_MAP) && !(undelete && st.r.kind == RPT_UNDELETE && !st.paths.empty()))
        return host_refuse(a.shown, "one report at a time (" + st.arg + " is given)");
    if (st.arg.empty()) st.arg = a.shown;
    return 0;
}

int takecheck(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, false)) return rc;
    st.r.kind = RPT_CHECK;
    return 0;
}

int takeowners(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, false)) return rc;
    int rc = owners(a.shown, a.val);
    return rc == 1 ? 0 : rc;
}

int takefind(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, false)) return rc;
    std::string val = a.val;
    if (val.empty()) return host_refuse(a.shown, "needs the text");
    if (val.size() > FINDTEXTMAX) return host_refuse(a.shown, "the text is longer than 255 characters");
    st.text = val;
    st.r.kind = RPT_FIND;
    return 0;
}

int takenocase(hostcmd &, const optgiven &) {
    st.nocase = 1;
    return 0;
}

int takejson(hostcmd &, const optgiven &) {
    st.json = 1;
    return 0;
}

int takemap(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, true)) return rc;
    int rc = mapfile(a.shown, a.val);
    if (rc != 1) return rc;
    st.r.kind = RPT_MAP;
    return 0;
}

int takelist(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, false)) return rc;
    st.r.kind = RPT_LIST;
    if (a.val) {
        if (!*a.val) return host_refuse(a.shown, "needs a path after the =");
        st.path = a.val;
    }
    return 0;
}

int takeundelete(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, false, true)) return rc;
    if (!*a.val) return host_refuse(a.shown, "needs the path of a deleted file or directory");
    st.paths.push_back(a.val);
    st.r.kind = RPT_UNDELETE;
    return 0;
}

int takeundeleteall(hostcmd &, const optgiven &a) {
    if (st.r.kind == RPT_UNDELETE) return host_refuse(a.shown, "given with --undelete PATH");
    if (int rc = onereport(a, false)) return rc;
    st.r.kind = RPT_UNDELETE;
    return 0;
}

int taketo(hostcmd &, const optgiven &a) {
    if (!*a.val) return host_refuse(a.shown, "needs a directory");
    st.todir = a.val;
    st.toshown = a.shown;
    return 0;
}

// A character a short name may begin with, as DOS's own undelete asked for it.
int takefirstchar(hostcmd &, const optgiven &a) {
    char c = a.val[0];
    if (!c || a.val[1] || !(isalnum((unsigned char)c) || strchr("!#$%&'()-@^_`{}~", c)))
        return host_refuse(a.shown, "needs one letter, digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~");
    st.r.firstchar = (char)toupper((unsigned char)c);
    st.firstshown = a.shown;
    return 0;
}

int takeforce(hostcmd &, const optgiven &a) {
    st.r.force = 1;
    st.forceshown = a.shown;
    return 0;
}

int takemaptext(hostcmd &, const optgiven &a) {
    if (int rc = onereport(a, true)) return rc;
    st.r.maptext = 1;
    st.r.kind = RPT_MAP;
    return 0;
}

}  // namespace

// In the order --help lists them.
const optrow report_rows[] = {
//  name             kind       once show        missing           form    help, take
    {"--check",       OPT_FLAG,  0, SHOW_GIVEN, nullptr,          "",
     "the boot record rule by rule, the FAT copies entry by\n"
     "entry, cross-linked clusters, broken and lost chains,\n"
     "entries whose start cluster or size is wrong", takecheck},
    {"--owners",      OPT_VALUE, 0, SHOW_GIVEN, "needs a value",  "LIST",
     "region, cluster and owner of each sector: LIST is sector\n"
     "numbers and ranges (100,200-299), @FILE holding them, or a\n"
     "ddrescue map file (its areas that are not finished)", takeowners},
    {"--find",        OPT_VALUE, 0, SHOW_GIVEN, "needs the text", "TEXT",
     "every place of TEXT on the drive (the find command's\n"
     "escapes: \\0 \\\\ \\a \\b \\f \\n \\r \\t \\v \\xHH)", takefind},
    {"--ignore-case", OPT_FLAG,  0, SHOW_GIVEN, nullptr,          "",
     "--find takes a..z as A..Z", takenocase},
    {"--json",        OPT_FLAG,  0, SHOW_GIVEN, nullptr,          "",
     "JSON Lines instead of tab-separated lines", takejson},
    {"--map",         OPT_VALUE, 1, SHOW_GIVEN, "needs a value",  "FILE",
     "the drive as a picture: an SVG of every cluster by owner", takemap},
    {"--map-text",    OPT_FLAG,  1, SHOW_GIVEN, nullptr,          "",
     "the same picture as text on standard output", takemaptext},
    {"--list",        OPT_MAYBE, 0, SHOW_GIVEN, nullptr,          "[=PATH]",
     "every directory entry under PATH (the root), deleted ones\n"
     "and deleted directories' too: long and short path,\n"
     "attributes, size, first cluster, write time and state\n"
     "(allocated, recoverable, partly, overwritten)", takelist},
    {"--undelete",    OPT_VALUE, 0, SHOW_GIVEN, "needs a value",  "PATH",
     "write the deleted file PATH (a deleted directory: what it\n"
     "held; a directory: every deleted file below it) into the\n"
     "host directory of --to, never onto an image (repeatable);\n"
     "one line a file: whole, partly or not, and why. Exit 0:\n"
     "all whole, 1: some not", takeundelete},
    {"--undelete-all", OPT_FLAG, 1, SHOW_GIVEN, nullptr,          "",
     "the same for every deleted file of the drive", takeundeleteall},
    {"--to",          OPT_VALUE, 1, SHOW_GIVEN, "needs a value",  "DIR",
     "where --undelete writes (made when missing); long names,\n"
     "write times and directories as the entries had them", taketo},
    {"--first-char",  OPT_VALUE, 1, SHOW_GIVEN, "needs a value",  "C",
     "the first character of a deleted short name that has no\n"
     "long name (default _)", takefirstchar},
    {"--force",       OPT_FLAG,  1, SHOW_GIVEN, nullptr,          "",
     "--undelete replaces files already in DIR", takeforce},
};
const size_t nreport_rows = sizeof report_rows / sizeof report_rows[0];

int report_finish(hostopts *o, char **rest, int *nrest) {
    for (const std::string *given : {&st.toshown, &st.firstshown, &st.forceshown})
        if (!given->empty() && st.r.kind != RPT_UNDELETE) return host_refuse(*given, "belongs to --undelete");
    if (st.r.kind == RPT_UNDELETE && st.todir.empty())
        return host_refuse(st.arg, "needs --to DIR, the host directory the files go into");
    if (!st.r.kind) {
        if (st.json) return host_refuse("--json", "belongs to a report (--check, --owners, --find, --list, --undelete)");
        if (st.nocase) return host_refuse("--ignore-case", "belongs to --find");
        return 0;
    }
    if (st.nocase && st.r.kind != RPT_FIND) return host_refuse("--ignore-case", "belongs to --find");
    if (st.json && st.r.kind == RPT_MAP) return host_refuse("--json", "the map is a picture or text, not records");
    if (o->screenlog && strcmp(o->screenlog, "-") == 0)
        return host_refuse("--screen-log -", "the report is written to standard output");
    // A drive letter picks the drive; any other VORBIX option belongs to the command loop.
    int letter = -1;
    for (int k = 1; k < *nrest; k++) {
        const char *a = rest[k];
        char c = a[0];
        bool isletter = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && a[1] == ':' && !a[2];
        if (!isletter) return host_refuse(a, "a report takes no VORBIX options but a drive letter");
        if (letter >= 0) return host_refuse(a, "a report reads one drive");
        letter = (c & 0x5F) - 'A';
        if (drv_kind(letter) == DRV_NONE) return host_refuse(std::string("drive ") + a, "nothing is mounted on that letter");
    }
    if (letter >= 0) dos_setdrive(letter);
    // The demo disk is there to try the editor on, not to report on.
    const drvent *e = drv_get(dos_getdrive());
    if (!e || e->demo) return host_refuse(st.arg, "a report needs an image");
    // The map written over a drive's own image would destroy what it pictures.
    if (int d = st.mapfile.empty() ? -1 : drv_imagenamed(st.mapfile.c_str()); d >= 0)
        return host_refuse("--map " + st.mapfile, "that is the image of drive " + std::string(1, (char)('A' + d)) + ":");
    if (st.r.kind == RPT_UNDELETE) {
        if (int rc = todir_mount(st.toshown, st.todir, &st.r.todrive, &st.tosub)) return rc;
        st.r.tosub = st.tosub.empty() ? nullptr : st.tosub.c_str();
        st.r.paths = st.paths.data();
        st.r.npaths = (uint32_t)st.paths.size();
        st.r.todir = st.todir.c_str();
    }
    *nrest = 1;
    rest[1] = nullptr;
    // The report is for the user's terminal as it is; the screen is never drawn.
    o->headless = 1;

    st.r.json = st.json;
    st.r.nocase = st.nocase;
    st.r.text = st.r.kind == RPT_FIND ? st.text.c_str() : nullptr;
    st.r.ranges = st.ranges.data();
    st.r.nranges = (uint32_t)st.ranges.size();
    st.r.mapfile = st.mapfile.empty() ? nullptr : st.mapfile.c_str();
    st.r.path = st.path;
    st.r.origin = e->kind == DRV_IMAGE ? e->dk.base : 0;
    st.partname.clear();
    if (e->kind == DRV_IMAGE && e->o.part) {
        // The header line takes printable ASCII only.
        st.partname = "partition " + std::to_string(e->o.part) + " of " + e->path;
        for (char &ch : st.partname)
            if ((unsigned char)ch < 0x20 || (unsigned char)ch > 0x7E) ch = '?';
    }
    st.r.partname = st.partname.empty() ? nullptr : st.partname.c_str();
    dos_setreport(&st.r);
    return 0;
}
