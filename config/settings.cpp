// The settings table and its start values.
#include "config/settings.h"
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
