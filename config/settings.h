// The settings table: every switch and number of VORBIX, VORBIX.INI, the toggle keys.
// Global by design and open to every folder: it includes nothing of the program but
// the key codes.
#pragma once
#include "console/keys.h"
#include <cstdint>

struct setting {
    uint16_t key;               // toggle key (an Alt letter, K_ALTD ...); 0 none
    int16_t value;              // switches hold 0 or 1
    const char *name;           // null: the separator and the end of the table
    int16_t kind;               // 0 switch, 1 number
};

enum { NSETTINGS = 20 };
// Positions in the table (the order is part of its behaviour).
enum {
    ST_DISPLAY, ST_GET, ST_HOME, ST_MASK, ST_VERIFY, ST_WRITE, ST_STRIP, ST_CONVERT,
    ST_FILES, ST_DEBUG, ST_ASCII, ST_PARTIAL, ST_LOGICAL, ST_TRANSLATE, ST_SEP,
    ST_RADIX, ST_SIGNON, ST_IO, ST_FILTER, ST_END,
};

// key, value, name, kind (0 switch, 1 number)
inline constexpr setting settingdefaults[NSETTINGS] = {
    {K_ALTD, 1, "display", 0},
    {K_ALTG, 0, "get", 0},
    {K_ALTH, 1, "home", 0},
    {K_ALTM, 1, "mask", 0},
    {K_ALTV, 1, "verify", 0},
    {K_ALTW, 0, "write", 0},
    {K_ALTS, 1, "strip", 0},
    {K_ALTC, 1, "convert", 0},
    {K_ALTF, 0, "files", 0},
    {0, 0, "Debug", 0},
    {K_ALTA, 0, "ascii", 0},
    {K_ALTP, 1, "partial", 0},
    {K_ALTL, 1, "logical", 0},
    {K_ALTT, 0, "translate", 0},
    {0, 0, nullptr, 0},             // separator: listings and toggles stop here
    {0, 10, "radix", 1},
    {0, 1, "signon", 0},
    {0, 2, "i/o", 1},
    {0, 0, "filter", 0},
    {0, 0, nullptr, 0},             // end
};
static_assert(sizeof settingdefaults / sizeof settingdefaults[0] == NSETTINGS);

extern setting settings[NSETTINGS];
extern uint16_t writeok;        // writing may be switched on; only VORBIX.INI grants it

// ---- settings named in the code ---------------------------------------------------------
// A name in the code is looked up in the table while compiling: a misspelt one stops the
// build at unknownsetting (declared only, so nothing can call it at run time).
void unknownsetting();
constexpr bool samename(const char *a, const char *b)
{
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}
consteval int settingindex(const char *name)
{
    for (int i = 0; i < NSETTINGS; i++)
        if (settingdefaults[i].name && samename(settingdefaults[i].name, name)) return i;
    unknownsetting();
    return -1;
}
// The position of a setting named by a literal (case-sensitive): setval("radix").
struct settingname {
    int index;
    consteval settingname(const char *name) : index(settingindex(name)) {}
};

inline int setval(settingname s) { return settings[s.index].value; }
inline void setvalue(settingname s, int value) { settings[s.index].value = (int16_t)value; }

void settingsreset();           // defaults and writeok 0 (start of a run, tests)
