// The settings table, the lookups by name, the listings and the toggles.
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "index/track.h"
#include <cstdlib>
#include <cstring>

// key, value, name, kind (0 switch, 1 number)
static const setting defaults[NSETTINGS] = {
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
static_assert(sizeof defaults / sizeof defaults[0] == NSETTINGS);

setting settings[NSETTINGS];
uint16_t writeok = 0;

void settingsreset()
{
    memcpy(settings, defaults, sizeof settings);
    writeok = 0;
}

// The table holds its defaults before anything runs.
static const int filled = (settingsreset(), 1);

int findsetting(const char *name, const setting *table, int count)
{
    for (int i = 0; i < count; i++)
        if (table[i].name && strcmp(table[i].name, name) == 0) return i;
    return -1;
}

int setval(const char *name)
{
    int i = findsetting(name, settings, NSETTINGS);
    return i < 0 ? 0 : settings[i].value;
}

int setvalue(const char *name, int value)
{
    int i = findsetting(name, settings, NSETTINGS);
    if (i < 0) return 0;
    settings[i].value = (int16_t)value;
    return 1;
}

static int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 'a' - 'A' : c;
}

static int sameword(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (lower((unsigned char)*a) != lower((unsigned char)*b)) return 0;
    return *a == *b;
}

int parsebool(const char *text)
{
    if (!text) return 0;
    return sameword(text, "on") || sameword(text, "yes");
}

int parsenum(const char *text)
{
    if (!text) return 0;
    return (int)strtol(text, nullptr, 10);
}

void showsettings(const setting *table)
{
    cprint("\nON:  ");
    for (const setting *s = table; s->name; s++)
        if (s->value) cprint("%s ", s->name);
    cprint("\nOFF: ");
    for (const setting *s = table; s->name; s++)
        if (!s->value) cprint("%s ", s->name);
}

void showsetting(int letter, const setting *from)
{
    for (const setting *s = from; s->name; s++) {
        if (s->name[0] == letter) {
            cprint("%s%s ", s->name, s->value ? ":ON" : ":OFF");
            return;
        }
    }
}

static void flip(setting *s)
{
    int v = s->value + 1;
    if (v > 1) v -= 2;
    s->value = (int16_t)v;
}

void togglesettings(const char *letters, setting *table)
{
    setting *s = table;
    for (; *letters; letters++) {
        while (s->name && s->name[0] != *letters) s++;
        if (!s->name) return;       // the cursor stays at the separator: the rest is skipped
        flip(s);
    }
}

int togglekey(uint16_t key, setting *table)
{
    setting *s = table;
    while (s->name && s->key != key) s++;
    if (!s->name) return 0;
    if (s->name[0] == 'w' && !writeok) return 0;
    flip(s);
    showsetting(s->name[0], s);
    return 1;
}

void altcmd(int key)
{
    togglekey((uint16_t)key, settings);
    if (tracking) settings[ST_GET].value = 0;
}

void showparams(int)
{
    if (settings[ST_DISPLAY].value) cprint(" parameters");
    showsettings(settings);
}

// The lists first (with "display" on), then the first letters of the settings to flip.
void setparams(int)
{
    if (settings[ST_DISPLAY].value) {
        cprint(" parameters");
        showsettings(settings);
        cprint("\n");
    }
    char text[64];
    if (getinput(text, 63, IN_TEXT) > 0) togglesettings(text, settings);
}
