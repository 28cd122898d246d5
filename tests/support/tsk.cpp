// The Sleuth Kit's answers parsed by hand: a few fixed labels and number lists need no
// regular expressions, which cost more to compile than all the rest of a test file.
#include "support/tsk.h"
#include "support/images.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string q(const std::string &s) { return "'" + s + "'"; }

// The number at p (after blanks); p moves past it. -1 when there is none.
long number(const std::string &s, size_t &p)
{
    while (p < s.size() && s[p] == ' ') p++;
    // A minus sign is no digit, so a parsed value is never negative and -1 can only mean that
    // nothing was read. The blanks stay skipped even then. The cast is needed because isdigit is
    // undefined for a negative char.
    if (p >= s.size() || !isdigit((unsigned char)s[p])) return -1;
    long v = 0;
    while (p < s.size() && isdigit((unsigned char)s[p])) v = v * 10 + (s[p++] - '0');
    return v;
}

// Skips the exact text at p; false (p unchanged) when it is not there.
bool skip(const std::string &s, size_t &p, const char *text)
{
    size_t n = 0;
    while (text[n] && p + n < s.size() && s[p + n] == text[n]) n++;
    // The loop stops at the end of text, at the first difference or at the end of s; only the
    // first leaves text[n] at its zero.
    if (text[n]) return false;
    p += n;
    return true;
}

// "A - B" after a label: both ends, or -1.
void range(const std::string &text, const std::string &label, long *a, long *b)
{
    // A missing label gives "", from which both reads yield -1. "1 - 9" sets a to 1, skips the
    // dash and sets b to 9; a lone "1" leaves b at -1.
    std::string v = vxfield(text, label);
    size_t p = 0;
    *a = number(v, p);
    *b = skip(v, p, " - ") ? number(v, p) : -1;
}

std::vector<std::string> splitlines(const std::string &text)
{
    std::vector<std::string> v;
    size_t at = 0;
    // Empty lines inside the text are kept, but a final newline adds none: "a\n\nb\n" gives "a",
    // "" and "b".
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        v.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

}  // namespace

std::string vxfield(const std::string &text, const std::string &label)
{
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        // The label must start the line, stars included, so "** Root Directory: " does not match a
        // line that begins with three stars. The first match wins.
        if (text.compare(at, label.size(), label) == 0 && at + label.size() <= nl)
            return text.substr(at + label.size(), nl - at - label.size());
        at = nl + 1;
    }
    return "";
}

long vxnumber(const std::string &text, const std::string &label)
{
    std::string v = vxfield(text, label);
    size_t p = 0;
    return number(v, p);
}

long tskfs::usedclusters() const
{
    // Figures left at -1 end here, and a cluster smaller than a sector would make the divisor
    // below zero.
    if (secsize <= 0 || clustsize < secsize) return 0;
    long secs = 0;
    for (const tskrun &r : runs) secs += r.count;
    // With 512-byte sectors and 2048-byte clusters, runs of 26 and 2 sectors make 28 / 4 = 7
    // clusters.
    return secs / (clustsize / secsize);
}

tskfs vxfsstat(const std::string &img, long offset)
{
    tskfs t;
    // Error output is kept too, so that text can show why the figures are absent.
    t.text = runout("fsstat " + (offset ? "-o " + std::to_string(offset) + " " : "") + q(img) +
                    " 2>&1");
    const std::string &o = t.text;
    t.type = vxfield(o, "File System Type: ");
    t.oem = vxfield(o, "OEM Name: ");
    t.label = vxfield(o, "Volume Label (Root Directory): ");
    while (!t.label.empty() && t.label.back() == ' ') t.label.pop_back();
    long first;
    range(o, "* FAT 0: ", &t.fatsec, &t.fatend);
    range(o, "** Root Directory: ", &t.rootsec, &t.dirend);
    // FAT32's root is in the cluster area: its first cluster's sectors, one level deeper
    if (t.rootsec < 0) range(o, "*** Root Directory: ", &t.rootsec, &t.dirend);
    range(o, "** Cluster Area: ", &t.datasec, &t.lastsec);
    // Without an end for the cluster area, the end of the whole range serves; first only takes the
    // unwanted lower bound.
    if (t.lastsec < 0) range(o, "Total Range: ", &first, &t.lastsec);
    t.secsize = vxnumber(o, "Sector Size: ");
    t.clustsize = vxnumber(o, "Cluster Size: ");
    range(o, "Total Cluster Range: ", &first, &t.maxclust);
    size_t fat = o.find("FAT CONTENTS");
    if (fat == std::string::npos) return t;
    // "33-58 (26) -> EOF", "59-59 (1) -> 70", "71-71 (1) -> BAD"
    for (const std::string &l : splitlines(o.substr(fat))) {
        size_t p = 0;
        tskrun r;
        // "33-58 (26) -> EOF" is read left to right as 33, 58, 26 and END. Headings and blank
        // lines fail one of these steps and are dropped.
        r.first = number(l, p);
        if (r.first < 0 || !skip(l, p, "-")) continue;
        r.last = number(l, p);
        if (r.last < 0 || !skip(l, p, " (")) continue;
        r.count = number(l, p);
        if (r.count < 0 || !skip(l, p, ") -> ")) continue;
        // The words are tried before a number because a failed read gives -1, the same value as
        // END; the last branch drops such a line instead of recording a chain end.
        if (skip(l, p, "EOF")) r.next = tskrun::END;
        else if (skip(l, p, "BAD")) r.next = tskrun::BAD;
        else if ((r.next = number(l, p)) < 0) continue;
        t.runs.push_back(r);
    }
    return t;
}

std::vector<tskname> vxfls(const std::string &img, const std::string &opts)
{
    std::vector<tskname> v;
    // "r/r 5:\tNAME", "r/r * 229:\tNAME", "+ r/r 7:\tNAME" (one "+" a level under -r)
    for (const std::string &l : splitlines(runout("fls " + opts + " " + q(img) + " 2>/dev/null"))) {
        tskname n;
        size_t p = 0;
        while (skip(l, p, "+")) n.depth++;
        while (p < l.size() && l[p] == ' ') p++;
        size_t sp = l.find(' ', p);
        if (sp == std::string::npos) continue;
        n.type = l.substr(p, sp - p);
        p = sp;
        // p is on the blank after the type. For "r/r * 229:\tNAME" this passes the star, and
        // number skips the next blank and reads 229.
        if (skip(l, p, " *")) n.deleted = true;
        n.inode = number(l, p);
        size_t tab = l.find('\t', p);
        if (n.inode < 0 || tab == std::string::npos) continue;
        // All after the first tab is the name, so blanks in it survive.
        n.name = l.substr(tab + 1);
        v.push_back(n);
    }
    return v;
}

long vxtsksector(const std::string &img, const std::string &path)
{
    if (path.empty()) return vxfsstat(img).rootsec;
    std::string inode = runout("ifind -n " + q(path) + " " + q(img) + " 2>/dev/null");
    while (!inode.empty() && isspace((unsigned char)inode.back())) inode.pop_back();
    // Output that does not start with a digit is no inode and must not reach the istat command.
    if (inode.empty() || !isdigit((unsigned char)inode[0])) return -1;
    std::string o = runout("istat " + q(img) + " " + inode + " 2>/dev/null");
    size_t at = o.find("Sectors:\n");
    if (at == std::string::npos) return -1;
    // Steps over the 9 characters of the heading, newline included, since number skips only
    // blanks; the first sector listed is the result.
    at += 9;
    return number(o, at);
}
