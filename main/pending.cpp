// Commands still to come: each does nothing until its own file replaces its line here.
#include "main/commands.h"

