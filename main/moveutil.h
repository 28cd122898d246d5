// Small helpers shared by the movement and sector-buffer commands.
#pragma once
#include "config/settings.h"
#include "console/console.h"

// Echo words of a command: written only when "display" is on.
inline void say(const char *words)
{
    if (setval("display"))
        cprint("%s", words);
}

// Words written when "display" or "verify" is on (so a question has a subject).
inline void sayasking(const char *words)
{
    if (setval("display") || setval("verify"))
        cprint("%s", words);
}

// One key through cgetkey; the scan code of an extended key is read and dropped, so
// it cannot turn up as a stray character at the next key read.
inline int onekey()
{
    int k = cgetkey();
    if (k == 0) {
        cgetkey();
        return -1;
    }
    return k;
}
