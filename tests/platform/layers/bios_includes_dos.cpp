// Never compiled: the include check must refuse this file as part of the BIOS layer.
#include "platform/dos.h"
