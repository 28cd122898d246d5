// Echo words of the file-buffer and transfer commands: written only when "display" is on.
#pragma once
#include "config/settings.h"
#include "console/console.h"

inline void words(const char *text)
{
    if (settings[ST_DISPLAY].value)
        cprint("%s", text);
}
