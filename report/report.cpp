// A report's run: a clean start without the initialisation file (a report reads the same
// on every machine), the drive logged as at start, one survey, the report, the exit code.
#include "report/report.h"
#include "report/gone.h"
#include "report/out.h"
#include "report/survey.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

uint32_t rptsectors;

const char *diskmsgtext(int code)
{
    return code >= 0 && code < NDISKMSGS ? diskmsgs[code] : "DOS error";
}

// all: SV_PATHMAX bytes for the owners of a cross-linked cluster.
static const char *ownerof(uint32_t c, const char *(*pathof)(uint32_t), char *all)
{
    if (c < 2 || c > sv.last) return "-";
    if (sv.owner[c] && (sv.flags[c] & CF_CROSS)) {
        // Every owner, the first one first, as long as they fit.
        strcpy(all, pathof(sv.owner[c]));
        for (uint32_t i = sv.seen[c]; i < sv.ncross && sv.cross[i].cluster == c; i++) {
            const char *p = pathof(sv.cross[i].rec);
            if (strlen(all) + 3 + strlen(p) >= SV_PATHMAX) break;
            strcat(all, " | ");
            strcat(all, p);
        }
        return all;
    }
    if (sv.owner[c]) return pathof(sv.owner[c]);
    if (sv.flags[c] & CF_LOST) return "lost";
    if (sv.gone && sv.gone[c] && fatkind(sv.fat[0][c]) == V_FREE) {
        strcpy(all, "deleted ");
        const char *p = pathof(sv.gone[c]);
        size_t n = strlen(p);
        if (n > SV_PATHMAX - 9) n = SV_PATHMAX - 9;
        memcpy(all + 8, p, n);
        all[8 + n] = 0;
        return all;
    }
    return fatkind(sv.fat[0][c]) == V_BAD ? "bad" : "free";
}

const char *ownertext(uint32_t c)
{
    static char all[SV_PATHMAX];
    return ownerof(c, svpath, all);
}

const char *ownershort(uint32_t c)
{
    static char all[SV_PATHMAX];
    return ownerof(c, svshort, all);
}

const char *regionof(uint32_t s, char *buf)
{
    const drivemodel &m = diskinfo;
    if (s < m.ressecs) return "BOOT";
    if (s < sv.rootsec) {
        unsigned k = sv.fatsecs ? (unsigned)((s - m.ressecs) / sv.fatsecs + 1) : 1;
        rt_snprintf(buf, 12, "FAT %u", k);
        return buf;
    }
    if (s < sv.datasec) return "ROOT";
    return svsectclust(s) ? "data" : "unused";
}

static const dosreport *current;

int onpartition() { return current && current->partname; }

uint64_t diskorigin() { return current ? current->origin : 0; }

void reportstart(const char *const *cols, int n, int after, int json)
{
    enum { MAXCOLS = 16 };
    static const char *withdisk[MAXCOLS];
    if (!onpartition() || n + 1 > MAXCOLS) {
        outstart(cols, n, json);
        return;
    }
    if (!json) {
        char line[300];
        rt_snprintf(line, sizeof line, "# drive %c: is %s, from byte %llu of the disk", 'A' + dos_getdrive(),
                    current->partname, (unsigned long long)current->origin);
        outline(line);
    }
    int k = 0;
    for (int i = 0; i < n; i++) {
        withdisk[k++] = cols[i];
        if (i == after) withdisk[k++] = "diskbyte";
    }
    outstart(withdisk, k, json);
}

// The pending error as one line: its message and details.
static void errline(char *buf, size_t size)
{
    const char *msg = lasterr.message ? lasterr.message : "error";
    size_t n = strlen(msg);
    if (n >= size) n = size - 1;
    memcpy(buf, msg, n);
    buf[n] = 0;
    if (lasterr.hasdetail && n + 1 + strlen(lasterr.detail) < size) {
        strcat(buf, " ");
        strcat(buf, lasterr.detail);
    }
}

int checkunlogged(int json, int drive, const char *why);      // check.cpp

// The sectors the report walks. A claim beyond the medium is said once by the reports
// that walk the whole drive (the check has a rule for it, --owners says which sectors
// asked for lie beyond): the rest could only fail, one read after another.
static void onmedium(int kind)
{
    uint32_t medium = dos_mediumsectors(diskinfo.drive - 1);
    rptsectors = diskinfo.nsectors < medium ? diskinfo.nsectors : medium;
    if ((kind == RPT_FIND || kind == RPT_MAP) && rptsectors < diskinfo.nsectors)
        outmsg("the boot record claims %lu sectors, the medium holds %lu: only those are read",
               (unsigned long)diskinfo.nsectors, (unsigned long)rptsectors);
}

int report(const dosreport *r)
{
    current = r;
    // What the program's own routines print goes to the screen, which a report never
    // shows; the report itself goes to standard output.
    setio(2);
    installharderr();
    int d = dos_getdrive() + 1;
    int rc;
    char why[100];
    if (diskio(LOG_DRIVE, d, nullptr) >= 0) {
        int code = lasterr.code;
        errline(why, sizeof why);
        noerror();
        if (r->kind == RPT_CHECK && (code == DE_BADMEDIA || code == DE_BADBOOT)) {
            rc = checkunlogged(r->json, d, why);
        } else {
            outmsg("%c: the drive cannot be read: %s", 'A' + d - 1, why);
            rc = RPT_FAILED;
        }
    } else if (!survey()) {
        outmsg("%c: not enough memory to survey the drive", 'A' + d - 1);
        rc = RPT_FAILED;
    } else if (r->kind != RPT_CHECK && r->kind != RPT_LIST && r->kind != RPT_UNDELETE && !goneowners()) {
        outmsg("%c: not enough memory to survey the drive", 'A' + d - 1);
        rc = RPT_FAILED;
    } else {
        onmedium(r->kind);
        if (r->kind == RPT_CHECK) rc = checkreport(r->json);
        else if (r->kind == RPT_OWNERS) rc = ownersreport(r);
        else if (r->kind == RPT_FIND) rc = findreport(r);
        else if (r->kind == RPT_LIST) rc = listreport(r);
        else if (r->kind == RPT_UNDELETE) rc = undeletereport(r);
        else rc = mapreport(r);
    }
    progressend();
    if (outflush() != 0) {
        outmsg("standard output: the report could not be written whole");
        rc = RPT_FAILED;
    }
    surveyfree();
    return rc;
}
