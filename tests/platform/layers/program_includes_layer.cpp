// Never compiled: the include check must refuse this file as part of the program.
#include "platform/dos/drives.h"
