// What the run-time library above DOS asks to be told: a machine reset (its streams start
// anew) and a child about to run (its buffered output goes out first). It fills these in
// when it is linked; DOS calls what is set.
#pragma once

struct doshooks {
    void (*reset)();
    void (*beforeexec)();
};
extern doshooks dos_hooks;
