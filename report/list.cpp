// --list: every directory entry under a path, deleted ones and those of deleted
// directories too, in the order the survey met them (a directory before what it holds),
// with what is left of a deleted one's data.
#include "report/gone.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

static const char *const cols[] = {"path", "short", "attr", "size", "cluster", "written", "state"};

// Attributes as letters in fixed places: R H S V D A, '-' where a bit is clear.
static void attrtext(uint8_t a, char *buf)
{
    static const char letters[] = "RHSVDA";
    for (int i = 0; i < 6; i++) buf[i] = a & (1 << i) ? letters[i] : '-';
    buf[6] = 0;
}

int listreport(const dosreport *r)
{
    uint32_t top = 0;
    if (r->path && !pathrec(r->path, &top, 1)) {
        outmsg("%s: no such directory on the drive", r->path);
        return RPT_BADLIST;
    }
    outstart(cols, 7, r->json);
    for (uint32_t n = 1; n < sv.nrecs && !outfailed(); n++) {
        if (!recunder(n, top)) continue;
        const survrec &f = sv.recs[n];
        char attr[8], when[24];
        outtextu(svpath(n));
        outtext(svshort(n));
        attrtext(f.attr, attr);
        outtext(attr);
        outnum(f.size);
        outnum(f.start);
        if (f.date) {
            dostimetext(f.date, f.time, when, sizeof when);
            outtext(when);
        } else {
            outnone();
        }
        outtext(statename(recstate(n)));
        outend();
        if (!(n & 0xFFF)) progress("list", n, sv.nrecs);
    }
    return outrecords() ? RPT_FOUND : RPT_NOTHING;
}
