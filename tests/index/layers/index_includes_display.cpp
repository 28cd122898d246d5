// Never compiled: the include check must refuse this file as part of the index, which
// sits below the display.
#include "display/display.h"
