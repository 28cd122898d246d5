// The drive options: their table and the parser of "ro,part=2,bad=10-20:4".
#include "platform/dos/drvopts.h"
#include "platform/media/criterr.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// A number (decimal, 0x hexadecimal or 0 octal) at s, at most max; end is set after it.
bool number(const char *s, const char **end, unsigned long max, unsigned long *v) {
    // The first character has to be a digit because strtoull would skip leading blanks and take a
    // sign, turning "-1" into a huge value. Base 0 then picks the notation: "16", "0x10" and "020"
    // all give 16.
    if (*s < '0' || *s > '9') return false;
    // strtoull reports overflow through errno and never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char *e = nullptr;
    unsigned long long x = strtoull(s, &e, 0);
    if (errno || x > max) return false;
    *v = (unsigned long)x;
    *end = e;
    return true;
}

// Returns 1 so that a parser can fail with its message in one statement.
int reason(char *err, size_t errlen, const char *why) {
    snprintf(err, errlen, "%s", why);
    return 1;
}

// In these flag options the comma expression sets the field and yields 0 for success; giving the
// option twice changes nothing.
int takero(drvopts *o, const std::string &, const char *, char *, size_t) { return o->ro = 1, 0; }
int takefloppy(drvopts *o, const std::string &, const char *, char *, size_t) { return o->floppy = 1, 0; }
int takefixed(drvopts *o, const std::string &, const char *, char *, size_t) { return o->fixed = 1, 0; }
int takenoioctl(drvopts *o, const std::string &, const char *, char *, size_t) { return o->noioctl = 1, 0; }
int takenotready(drvopts *o, const std::string &, const char *, char *, size_t) { return o->notready = 1, 0; }
int takenoverify(drvopts *o, const std::string &, const char *, char *, size_t) { return o->noverify = 1, 0; }
int takeforce(drvopts *o, const std::string &, const char *, char *, size_t) { return o->force = 1, 0; }

// A GPT has 128 entries as a rule; a bigger table is rare but allowed.
const unsigned long PARTMAX = 4096;

int takepart(drvopts *o, const std::string &, const char *val, char *err, size_t errlen) {
    const char *end;
    unsigned long n;
    // Text after the digits is refused, as in "2x", and so is 0, since a part of 0 means that no
    // partition was asked for.
    if (!number(val, &end, PARTMAX, &n) || *end || n < 1)
        return reason(err, errlen, "part=N takes a partition number: 1..4 primary, 5.. logical, or a GPT entry");
    o->part = (int)n;
    return 0;
}

// Reads from left to right, each number starting where the last one stopped: "10-20:4" gives a =
// 10, b = 20, code = 4, while a plain "7" gives the range 7..7 with CRIT_CRC.
int takebad(drvopts *o, const std::string &word, const char *val, char *err, size_t errlen) {
    const char *end;
    unsigned long a, b, code = CRIT_CRC;
    bool ok = number(val, &end, UINT32_MAX, &a);
    b = a;
    if (ok && *end == '-') ok = number(end + 1, &end, UINT32_MAX, &b);
    // Tested apart from the range so that a wrong code gets its own message; a range already found
    // bad falls through to the general one.
    if (ok && *end == ':' && !number(end + 1, &end, CRIT_GENERAL, &code))
        return reason(err, errlen, "bad=: the code must be a critical-error code 0..12");
    if (!ok || *end) {
        snprintf(err, errlen, "bad=A[-B][:CODE] expected, not '%s'", word.c_str());
        return 1;
    }
    if (b < a) {
        snprintf(err, errlen, "bad=%lu-%lu: the range ends before it starts", a, b);
        return 1;
    }
    // Both ends belong to the range. Ranges may overlap: drv_badcode returns the code of the first
    // match, so the order given on the command line counts.
    o->bad.push_back({(uint32_t)a, (uint32_t)b, (int)code});
    return 0;
}

int takewfault(drvopts *o, const std::string &, const char *val, char *err, size_t errlen) {
    std::string v = val;
    if (v == "shift") o->wfault = WFAULT_SHIFT;
    else if (v == "drop") o->wfault = WFAULT_DROP;
    else return reason(err, errlen, "wfault= takes shift or drop");
    return 0;
}

}  // namespace

// In the order --help lists them.
const drvoptrow drvopt_rows[] = {
//  name        kind        form              help, take
    {"ro",       DOPT_WORD,  "",               "write-protected medium", takero},
    {"floppy",   DOPT_WORD,  "",               "removable or not (default: by size)", takefloppy},
    {"fixed",    DOPT_WORD,  "",               nullptr, takefixed},
    {"part",     DOPT_VALUE, "=N",             "partition N of a partitioned disk: 1..4 primary, 5..\n"
                                               "logical in chain order, or GPT entry N", takepart},
    {"force",    DOPT_WORD,  "",               "open it as the sectors it has, whatever file system or\n"
                                               "partition table it is recognised as", takeforce},
    {"noioctl",  DOPT_WORD,  "",               "the driver has no get-device-parameters IOCTL", takenoioctl},
    {"notready", DOPT_WORD,  "",               "no medium in the drive", takenotready},
    {"bad",      DOPT_VALUE, "=A[-B][:CODE]",  "sectors A..B fail with critical error CODE (default 4)", takebad},
    {"noverify", DOPT_WORD,  "",               "do not read writes back from the medium to check them", takenoverify},
    {"wfault",   DOPT_VALUE, "=shift|drop",    "writes land one sector off, or are lost (for tests)", takewfault},
};
// Counted here because the header declares the array without its size.
const size_t ndrvopt_rows = sizeof drvopt_rows / sizeof drvopt_rows[0];

namespace {

// One option word by the table; 0, or 1 with the reason.
int parseword(const std::string &w, drvopts *o, char *err, size_t errlen) {
    // Two commas in a row or one at the end of the text lead here.
    if (w.empty()) return reason(err, errlen, "empty drive option");
    size_t eq = w.find('=');
    std::string name = w.substr(0, eq);
    for (const drvoptrow &r : drvopt_rows) {
        // "ro=1" and a bare "part" are no options of the table
        if (name != r.name || (r.kind == DOPT_VALUE) != (eq != std::string::npos)) continue;
        // The value points into w, so it lasts no longer than the word: for "part=2" eq is 4 and
        // val starts at offset 5.
        return r.take(o, w, r.kind == DOPT_VALUE ? w.c_str() + eq + 1 : "", err, errlen);
    }
    snprintf(err, errlen, "unknown drive option '%s'", w.c_str());
    return 1;
}

}  // namespace

// Starts from the defaults, which is also the result for null or empty text. After a failure the
// options before the bad word stay set.
int drvopts_parse(const char *text, drvopts *o, char *err, size_t errlen) {
    *o = drvopts{};
    if (!text || !*text) return 0;
    std::string s(text);
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        std::string w = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (parseword(w, o, err, errlen)) return 1;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Checked after the last word, as the two may come in either order.
    if (o->floppy && o->fixed) return reason(err, errlen, "floppy and fixed exclude each other");
    return 0;
}
