// VORBIX.INI: keyword and value lines read once at start-up, and the lookups by name
// and the values they use.
#include "config/readini.h"
#include "config/settings.h"
#include "platform/rtl.h"
#include <cstdlib>
#include <cstring>

namespace {

enum { INILINE = 100, MAXTOKENS = 3 };

}  // namespace

int findsetting(const char *name, const setting *table, int count)
{
    // A null name is skipped and does not end the search, so the entries behind the separator,
    // such as "radix" at 15, are found too. The match is case-sensitive.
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
    // The loop stops at the end of the shorter word; only if both end there are they equal, so
    // "on" does not match "one".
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

namespace {

const char separators[] = " \t\n,:=";

typedef int (*valuereader)(const char *);
const valuereader readers[2] = {parsebool, parsenum};   // by kind

// Splits line in place; returns the number of tokens found (at most max).
int tokens(char *line, char **tok, int max)
{
    int n = 0;
    char *p = line;
    // Each token is ended by a zero written over the separator behind it, so the pointers stay
    // valid only as long as line does. "radix = 16" gives "radix" and "16".
    while (n < max) {
        p += strspn(p, separators);
        if (!*p) break;
        tok[n++] = p;
        p += strcspn(p, separators);
        if (!*p) break;
        *p++ = 0;
    }
    return n;
}

void expert()
{
    settings[ST_TRANSLATE].value = 1;
    settings[ST_FILES].value = 1;
    settings[ST_WRITE].value = 1;
    writeok = 1;
    settings[ST_SIGNON].value = 0;
    settings[ST_STRIP].value = 0;
    settings[ST_HOME].value = 0;
    settings[ST_VERIFY].value = 0;
    settings[ST_DISPLAY].value = 0;
}

int isnone(const char *path)
{
    const char *none = "none";
    for (; *path && *none; path++, none++) {
        int c = (unsigned char)*path;
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != *none) return 0;
    }
    return *path == 0 && *none == 0;
}

}  // namespace

int readini(const char *path)
{
    if (!path || !*path || isnone(path)) return 0;
    rtfile *f = rt_fopen(path, "r");
    if (!f) return -1;
    char line[INILINE];
    while (rt_fgets(line, sizeof line, f)) {
        char *tok[MAXTOKENS];
        int n = tokens(line, tok, MAXTOKENS);
        if (n == 0) continue;
        if (tok[0][0] == ';' || tok[0][0] == '/' || tok[0][0] == '[') continue;
        if (strcmp(tok[0], "Expert") == 0) {
            // Applied where it stands in the file, so later lines can still override single
            // values.
            expert();
            continue;
        }
        if (n < 2) continue;
        int i = findsetting(tok[0], settings, NSETTINGS);
        if (i < 0) continue;
        // Masking the kind keeps the index within the two readers.
        settings[i].value = (int16_t)readers[settings[i].kind & 1](tok[1]);
    }
    // Switching write on in the file only grants permission: writeok is set and the switch itself
    // goes back to off, so a run starts with writing off. This must come after the loop, since
    // expert() sets the switch too.
    if (settings[ST_WRITE].value) {
        writeok = 1;
        settings[ST_WRITE].value = 0;
    }
    // Checked once all lines are in; a value without digits was read as 0 and so becomes 10 here.
    if (settings[ST_RADIX].value < 2 || settings[ST_RADIX].value > 26)
        settings[ST_RADIX].value = 10;
    if (settings[ST_IO].value < 0 || settings[ST_IO].value > 2)
        settings[ST_IO].value = 0;
    rt_fclose(f);
    return 1;
}
