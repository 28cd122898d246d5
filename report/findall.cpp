// --find: every place of a text on the drive, read sector by sector through diskio as the
// find command reads it, with the same compare routines and escapes. Places never
// overlap: the search goes on after the end of each one, as grep -o counts them.
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "index/find.h"
#include "platform/dos.h"
#include <cstring>

namespace {

const char *const cols[] = {"sector", "offset", "byte", "region", "cluster", "owner", "short"};

enum { TEXTMAX = 256 };

void hit(uint64_t at)
{
    uint32_t ss = diskinfo.secsize, s = (uint32_t)(at / ss);
    char region[12];
    outnum(s);
    outnum(at % ss);
    outnum(at);
    if (onpartition()) outnum(diskorigin() + at);
    outtext(regionof(s, region));
    uint32_t c = svsectclust(s);
    if (c) {
        outnum(c);
        outtextu(ownertext(c));
        outtext(ownershort(c));
    } else {
        outnone();
        const char *o = s >= sv.rootsec && s < sv.datasec ? "\\" : "-";
        outtext(o);
        outtext(o);
    }
    outend();
}

}  // namespace

int findreport(const dosreport *r)
{
    char text[TEXTMAX];
    size_t given = strlen(r->text);
    if (given >= TEXTMAX) given = TEXTMAX - 1;
    memcpy(text, r->text, given);
    text[given] = 0;
    uint16_t m = unescape(text);
    const uint8_t *pat = (const uint8_t *)text;
    findfn cmp = r->nocase ? memfindi : memfind;
    reportstart(cols, 7, 2, r->json);

    uint16_t ss = diskinfo.secsize;
    // The sector is read behind the bytes carried over from the sectors before it, so a
    // text across a sector boundary is found where it begins.
    uint8_t *work = (uint8_t *)alloc(1, (uint16_t)(ss + m));
    if (!work) {
        outmsg("not enough memory for the search");
        return RPT_FAILED;
    }
    uint8_t *sec = work + m;
    uint16_t carry = 0;         // bytes before sec that belong to the sectors just read
    uint32_t unread = 0, n = rptsectors;
    findforget();
    for (uint32_t s = 0; s < n && !outfailed(); s++) {
        if (diskio(READ_SECTOR, (int32_t)s, sec) != 0) {
            if (!unread++) outmsg("sector %lu cannot be read: %s", (unsigned long)s, lasterr.message ? lasterr.message : "");
            noerror();
            carry = 0;
            continue;
        }
        if (s % 64 == 0) findlearn(sec, ss);   // for the choice of anchor, as finddisk
        uint8_t *from = sec - carry;
        uint32_t len = carry + ss;
        uint64_t base = (uint64_t)s * ss - carry;
        uint32_t q = 0;
        while (q + m <= len) {
            int o = cmp(from + q, pat, (uint16_t)(len - q), m);
            if (o < 0) break;
            hit(base + q + (uint32_t)o);
            q += (uint32_t)o + m;
        }
        // What may still begin a place: the last m - 1 bytes, none of them inside a place
        // already found.
        uint32_t keep = m - 1u;
        if (len - q < keep) keep = len - q;
        memmove(work + m - keep, from + len - keep, keep);
        carry = (uint16_t)keep;
        if (!(s & 0x3FF)) progress("find", s, n);
    }
    if (unread > 1) outmsg("%lu sectors in all could not be read", (unsigned long)unread);
    freep(work);
    return outrecords() ? RPT_FOUND : RPT_NOTHING;
}
