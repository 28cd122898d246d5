// The host options: their table, the function that takes each, and --help made from the
// rows (the drive options from their own table, the reports from theirs).
#include "platform/host/optable.h"
#include "platform/dos.h"
#include "platform/dos/drives_table.h"
#include "platform/host/journals.h"
#include "platform/host/reportargs.h"
#include "platform/machine.h"
#include "platform/media/journal.h"
#include "platform/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char helphead[] =
    "usage: vorbix [HOST OPTIONS] [IMAGE ...] [VORBIX OPTIONS]\n"
    "\n"
    "VORBIX runs on a small virtual PC. The host options set up its drives and its\n"
    "screen; everything else is passed to VORBIX (run `vorbix /?` for those options).\n"
    "\n"
    "  IMAGE                  a disk image file or block device: floppy sizes (160K to\n"
    "                         2.88M) go on the next free letter from A:, others from C:\n";
const char helptail[] =
    "\n"
    "With no image, VORBIX starts on its demo disk: a 1.44 MB floppy built in memory.\n";

const size_t HELPCOLUMN = 25;        // where the text of a --help line begins

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:=REST" -> letter and REST; false when the form is wrong.
bool letterform(const char *s, int *letter, std::string *rest) {
    if (!isletter(s[0]) || s[1] != ':' || s[2] != '=') return false;
    *letter = (s[0] & 0x5F) - 'A';
    *rest = s + 3;
    return true;
}

// --drive and --folder: "X:=PATH" on a letter no other of them has.
int letterarg(hostcmd &c, const optgiven &a, hostreq *r) {
    r->arg = a.shown;
    if (!letterform(a.val, &r->letter, &r->path) || r->path.empty())
        return host_refuse(r->arg, "expected X:=PATH");
    if (c.used[r->letter]) return host_refuse(r->arg, "that drive letter is given twice");
    c.used[r->letter] = true;
    return 0;
}

int takedrive(hostcmd &c, const optgiven &a) {
    hostreq r{};
    r.kind = DRV_IMAGE;
    if (int rc = letterarg(c, a, &r)) return rc;
    size_t comma = r.path.find(',');
    if (comma != std::string::npos) {
        r.opts = r.path.substr(comma + 1);
        r.path = r.path.substr(0, comma);
        // "img," names an option as much as "img,ro,": an empty one
        if (r.opts.empty()) return host_refuse(r.arg, "empty drive option");
    }
    if (r.path.empty()) return host_refuse(r.arg, "no image path");
    c.reqs.push_back(r);
    return 0;
}

int takefolder(hostcmd &c, const optgiven &a) {
    hostreq r{};
    r.kind = DRV_FOLDER;
    if (int rc = letterarg(c, a, &r)) return rc;
    c.o->folderset = 1;
    c.reqs.push_back(r);
    return 0;
}

int takenofolder(hostcmd &c, const optgiven &) {
    c.o->nofolder = 1;
    return 0;
}

int takecd(hostcmd &c, const optgiven &a) {
    const char *v = a.val;
    if (!isletter(v[0]) || v[1] != ':') return host_refuse(a.shown, "expected X:\\PATH");
    int d = (v[0] & 0x5F) - 'A';
    // the second would silently replace the first
    if (c.cdset[d]) return host_refuse(a.shown, "that drive letter is given twice");
    c.cdset[d] = true;
    c.cds.push_back(v);
    return 0;
}

int takememory(hostcmd &c, const optgiven &a) {
    char *end = nullptr;
    errno = 0;
    long kb = std::strtol(a.val, &end, 10);
    if (!*a.val || *end || errno || kb < 1 || kb > 640) return host_refuse(a.shown, "the size must be 1..640 KB");
    c.o->memorykb = (uint32_t)kb;
    return 0;
}

// A second --keys would drop the first one's keys without a word: the row is given-once.
int takekeys(hostcmd &c, const optgiven &a) {
    c.o->keys = a.val;
    return 0;
}

int takekeysfile(hostcmd &c, const optgiven &a) {
    if (access(a.val, R_OK) != 0) {
        int e = errno;
        return host_refuse(a.shown, strerror(e));
    }
    c.o->keysfile = a.val;
    c.o->keysfilefirst = !c.o->keys;
    return 0;
}

int takescreenlog(hostcmd &c, const optgiven &a) {
    c.o->screenlog = a.val;
    return 0;
}

int takeheadless(hostcmd &c, const optgiven &) {
    c.o->headless = 1;
    return 0;
}

// ---- the write journal ---------------------------------------------------------------
int takejournal(hostcmd &c, const optgiven &a) {
    if (c.o->nojournal) return host_refuse(a.shown, "given with --no-journal");
    char jerr[200];
    if (journal_check(a.val, jerr, sizeof jerr)) return host_refuse(a.shown, jerr);
    c.o->journal = a.val;
    return 0;
}

int takenojournal(hostcmd &c, const optgiven &a) {
    if (c.o->journal) return host_refuse(a.shown, "given with --journal");
    c.o->nojournal = 1;
    return 0;
}

// An image rather than a journal: a device, or a file of whole sectors that does not
// begin as a journal does (an empty file is a journal of nothing).
bool undoesimage(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    if (S_ISBLK(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size % 512) return false;
    FILE *f = fopen(path, "rb");
    char sig[8] = {};
    bool journal = f && fread(sig, 1, 8, f) == 8 && std::memcmp(sig, JOURNAL_SIGNATURE, 8) == 0;
    if (f) fclose(f);
    return !journal;
}

// It ends the program: anything else given with it would be ignored.
int takeundo(hostcmd &c, const optgiven &a) {
    if (c.argc != (a.hasval ? 2 : 3)) return host_refuse(a.shown, "takes no other arguments");
    struct stat st;
    if (stat(a.val, &st) != 0) {
        int e = errno;
        return host_refuse(a.shown, strerror(e));
    }
    int rc = undoesimage(a.val) ? journals_undoimage(a.val, stdout, stderr) : host_undo(a.val, stdout, stderr);
    return rc ? rc : -1;
}

// The same: only --json may come with it.
int takejournals(hostcmd &c, const optgiven &a) {
    bool json = false;
    for (int i = 1; i < c.argc; i++) {
        if (std::strcmp(c.argv[i], "--json") == 0) json = true;
        else if (c.argv[i] != a.token && c.argv[i] != a.val)
            return host_refuse(a.shown, "takes only an image and --json");
    }
    int rc = journals_show(a.val, json, stdout, stderr);
    return rc ? rc : -1;
}

// ---- what the program is -------------------------------------------------------------
int takehelp(hostcmd &, const optgiven &) {
    fputs(host_help().c_str(), stdout);
    return -1;
}

int takeversion(hostcmd &, const optgiven &) {
    printf("%s - %s\n", vx_version, VX_VERSION_TEXT);
    return -1;
}

}  // namespace

// In the order --help lists them.
const optrow host_rows[] = {
//  name            kind       once show         missing               form             help, take
    {"--drive",      OPT_TEXT,  0, SHOW_SPACED, "needs X:=PATH",      "X:=PATH[,OPT]",
     "mount an image or device on drive X; OPT is one of", takedrive},
    {"--folder",     OPT_TEXT,  0, SHOW_SPACED, "needs X:=PATH",      "X:=DIR",
     "mount a host directory as drive X", takefolder},
    {"--no-folder",  OPT_FLAG,  0, SHOW_TOKEN,  nullptr,              "",
     "do not mount the working directory\n"
     "(by default it is a folder drive on the first free letter\n"
     "from C:)", takenofolder},
    {"--cd",         OPT_TEXT,  0, SHOW_SPACED, "needs X:\\PATH",     "X:\\PATH",
     "make PATH the current directory of drive X, as a cd\n"
     "before starting VORBIX would", takecd},
    {"--memory",     OPT_TEXT,  0, SHOW_SPACED, "needs a size in KB", "KB",
     "conventional memory, 1..640 (default 640)", takememory},
    {"--keys",       OPT_TEXT,  1, SHOW_TOKEN,  "needs the keys",     "TEXT",
     "keys typed before the keyboard is read (key notation)", takekeys},
    {"--keys-file",  OPT_FILE,  1, SHOW_SPACED, "needs a file name",  "FILE",
     "the same, from a file", takekeysfile},
    {"--screen-log", OPT_FILE,  1, SHOW_SPACED, "needs a file name",  "FILE",
     "record the screen to FILE (- for standard output)", takescreenlog},
    {"--headless",   OPT_FLAG,  0, SHOW_TOKEN,  nullptr,              "",
     "never touch the terminal", takeheadless},
    {"--journal",    OPT_FILE,  1, SHOW_SPACED, "needs a file name",  "FILE",
     "before each sector write, record the sector's old bytes\n"
     "in FILE (synced before the write goes out)", takejournal},
    {"--no-journal", OPT_FLAG,  1, SHOW_TOKEN,  nullptr,              "",
     "keep no journal (by default every session that writes\n"
     "keeps one in $XDG_STATE_HOME/vorbix/journal)", takenojournal},
    {"--undo",       OPT_FILE,  0, SHOW_SPACED, "needs a file name",  "FILE|IMAGE",
     "give every sector the journal FILE recorded (or the newest\n"
     "journal of IMAGE) its bytes from before, after checking\n"
     "that each holds what the journal knows; then end", takeundo},
    {"--journals",   OPT_OPTIONAL, 0, SHOW_SPACED, nullptr,           "[IMAGE]",
     "list the journals kept (of IMAGE), newest first; then end", takejournals},
    {"--patch",      OPT_VALUE, 0, SHOW_GIVEN,  "needs SECTOR[:OFFSET]=HEX", "SECTOR[:OFFSET]=HEX",
     "write the bytes HEX (or SECTOR=@FILE: the file's bytes)\n"
     "into a sector of the first image, journaled and read\n"
     "back like the write command; then end (repeatable)", takepatch},
    {"--system-area", OPT_FLAG, 1, SHOW_TOKEN,  nullptr,              "",
     "let --patch write the boot record, reserved sectors and\n"
     "FATs", takesystemarea},
    {"--help",       OPT_FLAG,  0, SHOW_TOKEN,  nullptr,              "",
     "this text", takehelp},
    {"--version",    OPT_FLAG,  0, SHOW_TOKEN,  nullptr,              "",
     "the version line", takeversion},
};
const size_t nhost_rows = sizeof host_rows / sizeof host_rows[0];

namespace {

// A --help line: label at indent, the text from the text column (continued lines too).
void helpline(std::string &out, int indent, const std::string &label, const char *text) {
    std::string line = std::string(indent, ' ') + label;
    line.append(line.size() + 2 > HELPCOLUMN ? 2 : HELPCOLUMN - line.size(), ' ');
    for (const char *t = text; *t; t++) {
        line += *t;
        if (*t == '\n') line.append(HELPCOLUMN, ' ');
    }
    out += line + "\n";
}

// The rows of a table, "--name FORM" and the text; the drive options under --drive.
void helprows(std::string &out, const optrow *rows, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const optrow &r = rows[i];
        helpline(out, 2, *r.form ? std::string(r.name) + " " + r.form : r.name, r.help);
        if (r.take != takedrive) continue;
        // Words without a text of their own share the line above: "floppy | fixed".
        for (size_t k = 0; k < ndrvopt_rows; k++) {
            const drvoptrow &d = drvopt_rows[k];
            std::string label = std::string(d.name) + d.form;
            while (k + 1 < ndrvopt_rows && !drvopt_rows[k + 1].help)
                label += std::string(" | ") + drvopt_rows[++k].name;
            helpline(out, 6, label, d.help);
        }
    }
}

}  // namespace

std::string host_help() {
    std::string out = helphead;
    helprows(out, host_rows, nhost_rows);
    out += helptail;
    out += report_helphead;
    helprows(out, report_rows, nreport_rows);
    return out;
}
