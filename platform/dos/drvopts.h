// The options of a drive ("ro,floppy,part=2,bad=10-20:4" after --drive X:=PATH): what
// they set, and their table, which gives the parser and the lines --help shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct badrange { uint32_t first, last; int code; };

struct drvopts {
    int ro = 0, floppy = 0, fixed = 0, part = 0, noioctl = 0, notready = 0;
    int force = 0;                 // opened whatever else the disk is recognised as
    std::vector<badrange> bad;
    int noverify = 0;              // writes are not read back
    int wfault = 0;                // WFAULT_*: writes go wrong on purpose (tests)
};
enum { WFAULT_NONE, WFAULT_SHIFT, WFAULT_DROP };

// What a drive option takes: nothing ("ro"), or a value after '=' ("part=2"). Every
// one may be given again: bad= adds a range, the others set what they set once more.
enum { DOPT_WORD, DOPT_VALUE };

struct drvoptrow {
    const char *name;              // "part"
    int kind;                      // DOPT_*
    const char *form;              // what follows the name in --help ("=N")
    const char *help;              // its --help text; null: it shares the line above
    // 0, or 1 with the reason in err; word is the whole option, val what follows '='
    int (*take)(drvopts *o, const std::string &word, const char *val, char *err, size_t errlen);
};
extern const drvoptrow drvopt_rows[];
extern const size_t ndrvopt_rows;

// Parses the options of a drive; 0, or 1 with the reason in err.
int drvopts_parse(const char *text, drvopts *o, char *err, size_t errlen);
