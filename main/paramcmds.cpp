// The commands on the settings: the Alt toggles, 'Z' shows the parameters, 'z' sets them.
#include "main/commands.h"
#include "config/settings.h"
#include "config/toggles.h"
#include "console/console.h"
#include "console/prompts.h"
#include "index/track.h"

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
