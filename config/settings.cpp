// The settings table, the lookups by name, the listings and the toggles.
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "index/track.h"
#include <cstdlib>
#include <cstring>

// The defaults are copied in during static initialisation, and the table is then changed in place.
// Listings and toggles stop at the first null name, so radix and the entries behind it stay out of
// their reach. Lookup by name goes by count and reaches them.
setting settings[NSETTINGS];
uint16_t writeok = 0;

void settingsreset()
{
    memcpy(settings, settingdefaults, sizeof settings);
    writeok = 0;
}

// The table holds its defaults before anything runs.
static const int filled = (settingsreset(), 1);

int findsetting(const char *name, const setting *table, int count)
{
    // The null test steps over the separator at position 14; radix, at 15, is still found.
    for (int i = 0; i < count; i++)
        if (table[i].name && strcmp(table[i].name, name) == 0) return i;
    return -1;
}

static int lower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + 'a' - 'A' : c;
}

static int sameword(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (lower((unsigned char)*a) != lower((unsigned char)*b)) return 0;
    // Equal only if both words ended together, so "yesterday" does not pass for "yes".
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
    // Reading stops at the first character that is no digit: "12abc" gives 12, "abc" gives 0.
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
    // From 0 the value goes to 1; from 1 it reaches 2 and is brought back to 0.
    int v = s->value + 1;
    if (v > 1) v -= 2;
    s->value = (int16_t)v;
}

void togglesettings(const char *letters, setting *table)
{
    // The cursor is not rewound between letters, so they must follow table order: "dh" flips
    // display and home, but "hd" flips only home. A repeated letter flips the same entry again.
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
    // Refused before the flip, so the switch keeps its value and nothing is shown.
    if (s->name[0] == 'w' && !writeok) return 0;
    flip(s);
    // Starting at s makes the first match the setting just flipped.
    showsetting(s->name[0], s);
    return 1;
}

void altcmd(int key)
{
    togglekey((uint16_t)key, settings);
    // Follows the toggle so that Alt-G cannot leave get on while tracking is set.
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
    // The limit of 63 leaves room for the closing zero; a result of 0 or less flips nothing.
    if (getinput(text, 63, IN_TEXT) > 0) togglesettings(text, settings);
}
