// The settings table: every switch and number of VORBIX, VORBIX.INI, the toggle keys.
#pragma once
#include <cstdint>

struct setting {
    uint16_t key;               // toggle key, scan code * 256 (Alt-D 0x2000); 0 none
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
extern setting settings[NSETTINGS];
extern uint16_t writeok;        // writing may be switched on; only VORBIX.INI grants it

// Value of a setting by name (case-sensitive); 0 for an unknown name.
int setval(const char *name);
// Sets a setting by name; 0 when the name is unknown, else 1.
int setvalue(const char *name, int value);

int readini(const char *path);  // 0 not read (empty or "none"), -1 cannot open, 1 read
int findsetting(const char *name, const setting *table, int count);   // index or -1
int parsebool(const char *text);                // "on"/"yes" in any case: 1
int parsenum(const char *text);                 // decimal, 0 when none
void showsettings(const setting *table);        // the ON and OFF lists
void showsetting(int letter, const setting *from);
void togglesettings(const char *letters, setting *table);
int togglekey(uint16_t key, setting *table);    // 1 when a setting flipped

// Commands: the Alt toggles, 'Z' show the parameters, 'z' set them.
void altcmd(int key);
void showparams(int key);
void setparams(int key);

void settingsreset();           // defaults and writeok 0 (start of a run, tests)
