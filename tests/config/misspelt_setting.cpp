// Must not build: "radixx" is no setting. The test command compiles this file and expects
// the compiler to stop at the unknown name.
#include "config/settings.h"

int misspelt() { return setval("radixx"); }
