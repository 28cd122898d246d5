// The listings of the settings and the toggles by letter and by key.
#include "config/toggles.h"
#include "config/settings.h"
#include "console/console.h"

void showsettings(const setting *table)
{
    cprint("\nON:  ");
    // The null name of the separator ends both lists, so with the main table "radix" and the
    // entries after it are not shown.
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
    // The cursor never goes back, so letters must follow table order: after "v", an "h" is not
    // found and ends the call. A repeated letter finds the same entry and flips it back.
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
    // Without writeok the key is reported as not handled, and the switch stays as it is.
    if (s->name[0] == 'w' && !writeok) return 0;
    flip(s);
    showsetting(s->name[0], s);
    return 1;
}
