// The debug commands: none yet.
#include "diag/debug.h"

void debugloop()
{
}
