// --undelete PATH..., --undelete-all: deleted files written into a host directory, the
// folder drive the command line mounted for the run (never an image). Each file is taken
// from the clusters its deleted entry most likely still holds (gonewalk's rule, cluster by
// cluster, so no size is too large), is as long as its entry says (unless the drive ends
// first) and gets its entry's write time; a deleted directory's files go into a directory
// of its name. One record a file (and a deleted directory): whole, partly or not, and why.
#include "report/gone.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "index/longname.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

static const char *const cols[] = {"path", "short", "size", "written", "result", "file", "why"};

namespace {

enum { R_WHOLE, R_PARTLY, R_NOT };
const char *const results[] = {"whole", "partly", "not"};

// Why a file came back partly or not at all.
enum { Y_NONE, Y_TAKEN, Y_SHORT, Y_UNREAD, Y_OVERWRITTEN, Y_NODIR, Y_INWAY, Y_LONG, Y_CREATE, Y_WRITE, NWHYS };
const char *const whys[] = {
    "-",
    "some of its clusters were taken since: what they held is lost",
    "the drive ends before its size: the file ends there",
    "a sector could not be read: zeros in its place",
    "its first cluster is taken since",
    "its first cluster holds no directory any more: its files are not known",
    "a file of that name stands where its directory goes",
    "a name on its path is longer than the host takes (255 bytes)",
    "the host directory did not take it",
    "the host directory could not take all of it",
};
static_assert(sizeof whys / sizeof whys[0] == NWHYS);

enum { TOMAX = 4096, NAMEMAX = 255, WBUF = 32768, CLASHMAX = 10 };

struct {
    const dosreport *r;
    uint8_t *pick;              // of each record: 1 to be written
    uint64_t *made;             // hashes of the files' paths this run made, 0 a free slot
    uint32_t madecap;
    uint8_t *buf;               // data on its way to the host file
    uint32_t fill, left;        // bytes in buf; bytes of the file still to come
    int handle, readfail, writefail;
    int err;                    // the DOS error of the host call that failed last
    char top[NAMEMAX + 4];      // DIR on the folder drive: "Z:", or "Z:\\SUB" to be made
    size_t toplen;
    char known[TOMAX];          // the directory makedirs found or made last
} u;

uint64_t hashof(const char *s)
{
    uint64_t h = 14695981039346656037ull;
    for (; *s; s++) h = (h ^ (uint8_t)*s) * 1099511628211ull;
    return h ? h : 1;
}

// Finds the path among the files made (add: and adds it). 1 when it was there.
int made(const char *path, int add)
{
    uint64_t h = hashof(path);
    for (uint32_t i = (uint32_t)h & (u.madecap - 1);; i = (i + 1) & (u.madecap - 1)) {
        if (u.made[i] == h) return 1;
        if (!u.made[i]) {
            if (add) u.made[i] = h;
            return 0;
        }
    }
}

// The host name of record n (NAMEMAX * 3 + 1 bytes): its long name, else its short name
// with the lost first character given back. No byte a host path could take as a separator
// or a control survives, and no name is "." or "..": a name from the disk never leads
// out of the directory it goes into.
void hostname(uint32_t n, char *out)
{
    const survrec &f = sv.recs[n];
    if (f.lname) {
        size_t k = strlen(sv.names + f.lname);
        if (k > LN_TEXTMAX - 1) k = LN_TEXTMAX - 1;
        memcpy(out, sv.names + f.lname, k);
        out[k] = 0;
    } else {
        char nm[13];
        memcpy(nm, f.name, 12);
        nm[12] = 0;
        if (f.deleted && nm[0] == '_' && u.r->firstchar) nm[0] = u.r->firstchar;
        shortutf8(nm, out);
    }
    size_t k = 0;
    int dots = 1;
    for (; out[k]; k++) {
        uint8_t c = (uint8_t)out[k];
        if (c < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", c)) out[k] = '_';
        if (out[k] != '.') dots = 0;
    }
    if (!k) strcpy(out, "_");
    else if (dots) memset(out, '_', k);
}

// The path record n goes to on the folder drive ("Z:\Docs\name", TOMAX bytes): Y_NONE,
// or Y_LONG.
int target(uint32_t n, char *out)
{
    uint32_t chain[SV_MAXDEPTH + 2];
    int levels = 0;
    for (uint32_t k = n; k != 0 && levels < SV_MAXDEPTH + 2; k = sv.recs[k].parent < k ? sv.recs[k].parent : 0)
        chain[levels++] = k;
    size_t len = u.toplen;
    memcpy(out, u.top, len);
    for (int i = levels - 1; i >= 0; i--) {
        static char name[LN_TEXTMAX + 40];
        hostname(chain[i], name);
        size_t k = strlen(name);
        if (k > NAMEMAX || len + 1 + k >= TOMAX) return Y_LONG;
        out[len++] = '\\';
        memcpy(out + len, name, k);
        len += k;
    }
    out[len] = 0;
    return Y_NONE;
}

// The path under DIR as the host writes it (a/b/c), of a target.
const char *relof(const char *path)
{
    static char rel[TOMAX];
    size_t k = 0;
    for (const char *p = path + u.toplen + 1; *p && k + 1 < sizeof rel; p++) rel[k++] = *p == '\\' ? '/' : *p;
    rel[k] = 0;
    return rel;
}

// Every directory of path up to its last backslash is there, made where missing: Y_NONE,
// Y_INWAY or Y_CREATE. The files of one directory come one after another: the directory
// found or made last is not looked for again.
int makedirs(char *path)
{
    char *known = u.known;
    const char *end = strrchr(path, '\\');
    size_t n = (size_t)(end - path);
    if (strlen(known) == n && memcmp(known, path, n) == 0) return Y_NONE;
    known[0] = 0;
    for (char *p = path + u.toplen + 1; *p; p++) {
        if (*p != '\\') continue;
        *p = 0;
        uint16_t attr;
        int y = Y_NONE;
        if (dos_lfngetattr(path, &attr) != 0) y = (u.err = dos_lfnmkdir(path)) ? Y_CREATE : Y_NONE;
        else if (!(attr & 0x10)) y = Y_INWAY;
        *p = '\\';
        if (y) return y;
    }
    memcpy(known, path, n);
    known[n] = 0;
    return Y_NONE;
}

// The name the file takes: its target, or, where this run made that one already (two
// deleted files of one name) or something stands there that is not to be replaced, the
// target with " (2)", " (3)", ... before its extension. The open action for it, or -1.
int freename(char *path)
{
    uint16_t attr;
    int there = dos_lfngetattr(path, &attr) == 0;
    if (!made(path, 0) && (!there || (u.r->force && !(attr & 0x10)))) return there ? LFN_TRUNCATE : LFN_CREATE;
    static char base[TOMAX];
    strcpy(base, path);
    const char *slash = strrchr(base, '\\');
    const char *dot = strrchr(slash, '.');
    size_t stem = dot && dot > slash + 1 ? (size_t)(dot - base) : strlen(base);
    for (int k = 2; k < 1000; k++) {
        char tag[16];
        int t = rt_snprintf(tag, sizeof tag, " (%d)", k);
        if (stem + (size_t)t + strlen(base + stem) >= TOMAX) return -1;
        memcpy(path, base, stem);
        strcpy(path + stem, tag);
        strcat(path, base + stem);
        if (!made(path, 0) && dos_lfngetattr(path, &attr) != 0) return LFN_CREATE;
    }
    return -1;
}

void flushbuf()
{
    for (uint32_t at = 0; at < u.fill && !u.writefail;) {
        uint16_t part = u.fill - at > 0x8000 ? 0x8000 : (uint16_t)(u.fill - at), done = 0;
        if (dos_write(u.handle, u.buf + at, part, &done) != 0 || done != part) u.writefail = 1;
        at += done;
    }
    u.fill = 0;
}

// One cluster of the file's data, sector by sector, as far as its size goes.
void eachcluster(uint32_t c, void *)
{
    uint32_t s = svclustsector(c), ss = diskinfo.secsize;
    for (uint32_t i = 0; i < sv.clustsecs && u.left && !u.writefail; i++) {
        if (u.fill + ss > WBUF) flushbuf();
        uint8_t *at = u.buf + u.fill;
        if (diskio(READ_SECTOR, (int32_t)(s + i), at) != 0) {
            memset(at, 0, ss);
            noerror();
            u.readfail = 1;
        }
        uint32_t take = u.left < ss ? u.left : ss;
        u.fill += take;
        u.left -= take;
    }
}

// why Y_CREATE says the DOS error u.err too.
void record(uint32_t n, int result, const char *file, int why)
{
    const survrec &f = sv.recs[n];
    outtextu(svpath(n));
    outtext(svshort(n));
    if (f.isdir) outnone();
    else outnum(f.size);
    if (f.date) {
        char when[24];
        dostimetext(f.date, f.time, when, sizeof when);
        outtext(when);
    } else {
        outnone();
    }
    outtext(results[result]);
    if (file) outtextu(file);
    else outnone();
    if (why == Y_CREATE && u.err) {
        char text[120];
        rt_snprintf(text, sizeof text, "%s: %s", whys[why], rt_strerror(u.err));
        outtext(text);
    } else {
        outtext(whys[why]);
    }
    outend();
}

// A deleted file into the folder: its record's result.
int writefile(uint32_t n)
{
    static char path[TOMAX];
    const survrec &f = sv.recs[n];
    int state = recstate(n), y;
    u.err = 0;
    if (state == ST_OVERWRITTEN) y = Y_OVERWRITTEN;
    else if (!(y = target(n, path))) y = makedirs(path);
    int action = y ? -1 : freename(path);
    if (!y && action < 0) y = Y_CREATE;
    if (y || (u.err = dos_lfnopen(path, OPEN_WRITE, 0, (uint16_t)action, &u.handle, nullptr)) != 0) {
        record(n, R_NOT, nullptr, y ? y : Y_CREATE);
        return R_NOT;
    }
    made(path, 1);
    u.fill = 0;
    u.left = f.size;
    u.readfail = 0;
    gonewalk(n, eachcluster, nullptr);
    // The drive ended first: the file ends there too. Zeros for the rest would be data the
    // disk never held, and a crafted size would have them fill the host's disk.
    int gap = u.left != 0;
    flushbuf();
    if (f.date) dos_setftime(u.handle, f.date, f.time);
    if (dos_close(u.handle) != 0) u.writefail = 1;
    int result = u.writefail ? R_NOT : state == ST_PARTLY || u.readfail ? R_PARTLY : R_WHOLE;
    y = u.writefail ? Y_WRITE : gap ? Y_SHORT : state == ST_PARTLY ? Y_TAKEN : u.readfail ? Y_UNREAD : Y_NONE;
    record(n, result, relof(path), y);
    return result;
}

// A deleted directory: made in the folder where its entries could still be read.
int writedir(uint32_t n)
{
    static char path[TOMAX];
    const survrec &f = sv.recs[n];
    int y = recstate(n) == ST_OVERWRITTEN ? Y_OVERWRITTEN : Y_NONE;
    u.err = 0;
    if (!y) {
        // The survey read it only when its first sector begins with ".".
        uint8_t *sec = u.buf;
        if (f.start < 2 || f.start > sv.last || diskio(READ_SECTOR, (int32_t)svclustsector(f.start), sec) != 0 ||
            memcmp(sec, ".          ", 11) != 0)
            y = Y_NODIR;
        noerror();
    }
    if (!y) y = target(n, path);
    if (!y) {
        strcat(path, "\\");
        y = makedirs(path);
        path[strlen(path) - 1] = 0;
    }
    if (y) {
        record(n, R_NOT, nullptr, y);
        return R_NOT;
    }
    char rel[TOMAX];
    rt_snprintf(rel, sizeof rel, "%s/", relof(path));
    record(n, R_WHOLE, rel, Y_NONE);
    return R_WHOLE;
}

// The records the paths name: a deleted file, a deleted directory and what it held, or
// the deleted files anywhere below a directory. 0, or RPT_BADLIST after saying why.
int choose(const dosreport *r, uint32_t *count)
{
    *count = 0;
    for (uint32_t i = 0; i < (r->npaths ? r->npaths : 1); i++) {
        uint32_t top = 0, got = 0;
        const char *p = r->npaths ? r->paths[i] : "\\";
        if (!pathrec(p, &top, 0)) {
            outmsg("%s: no such file or directory on the drive", p);
            return RPT_BADLIST;
        }
        const survrec &t = sv.recs[top];
        if (top && !t.isdir && !t.deleted) {
            outmsg("%s: not deleted (only deleted files are written)", p);
            return RPT_BADLIST;
        }
        for (uint32_t n = 1; n < sv.nrecs; n++)
            if (sv.recs[n].deleted && (n == top || recunder(n, top))) {
                if (!u.pick[n]) ++*count;
                u.pick[n] = 1;
                got++;
            }
        if (!got && r->npaths) {
            outmsg("%s: holds no deleted file", p);
            return RPT_BADLIST;
        }
    }
    return 0;
}

// Before anything is written: without --force, no file may be in DIR already.
int clashes(const dosreport *r)
{
    static char path[TOMAX];
    uint32_t n, found = 0;
    for (n = 1; n < sv.nrecs; n++) {
        uint16_t attr;
        if (!u.pick[n] || sv.recs[n].isdir || target(n, path) || dos_lfngetattr(path, &attr) != 0) continue;
        if (found++ < CLASHMAX) outmsg("%s/%s: is there already (--force replaces it)", r->todir, relof(path));
    }
    if (found > CLASHMAX) outmsg("... and %lu more", (unsigned long)(found - CLASHMAX));
    return found ? RPT_BADLIST : 0;
}

// DIR itself, when the command line left it to be made. 0, or RPT_FAILED.
int maketop(const dosreport *r)
{
    uint16_t attr;
    if (!r->tosub || dos_lfngetattr(u.top, &attr) == 0) return 0;
    if (int e = dos_lfnmkdir(u.top)) {
        outmsg("%s: %s", r->todir, rt_strerror(e));
        return RPT_FAILED;
    }
    return 0;
}

}  // namespace

int undeletereport(const dosreport *r)
{
    memset(&u, 0, sizeof u);
    u.r = r;
    u.toplen = (size_t)rt_snprintf(u.top, sizeof u.top, "%c:%s%s", 'A' + r->todrive, r->tosub ? "\\" : "",
                                   r->tosub ? r->tosub : "");
    u.pick = (uint8_t *)hugealloc(sv.nrecs, 1);
    u.buf = (uint8_t *)alloc(1, WBUF);
    int rc = RPT_WHOLE;
    uint32_t total = 0, done = 0;
    if (u.pick && u.buf && (rc = choose(r, &total)) == 0) {
        // twice the files at least: the probes stay short
        for (u.madecap = 64; u.madecap < 2 * total; u.madecap *= 2) {}
        u.made = (uint64_t *)hugealloc(u.madecap, 8);
    }
    if (!u.pick || !u.buf || (!rc && !u.made)) {
        outmsg("%c: not enough memory to recover the files", 'A' + dos_getdrive());
        rc = RPT_FAILED;
    } else if (!rc && (r->force || (rc = clashes(r)) == 0) && (rc = maketop(r)) == 0) {
        outstart(cols, 7, r->json);
        for (uint32_t n = 1; n < sv.nrecs && !u.writefail && !outfailed(); n++) {
            if (!u.pick[n]) continue;
            if ((sv.recs[n].isdir ? writedir(n) : writefile(n)) != R_WHOLE) rc = RPT_SOME;
            progress("undelete", ++done, total);
        }
        // A directory's time, once every file is in it.
        static char path[TOMAX];
        for (uint32_t n = sv.nrecs - 1; n > 0 && !u.writefail; n--)
            if (u.pick[n] && sv.recs[n].isdir && sv.recs[n].date && !target(n, path))
                dos_lfnsettime(path, sv.recs[n].date, sv.recs[n].time);
        if (u.writefail) {
            outmsg("%s: the host directory could not take more: stopped", r->todir);
            rc = RPT_FAILED;
        }
    }
    if (u.buf) freep(u.buf);
    if (u.made) hugefree(u.made);
    if (u.pick) hugefree(u.pick);
    return rc;
}
