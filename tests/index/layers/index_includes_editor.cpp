// Never compiled: the include check must refuse this file as part of the index, which
// may include the editor's hex-pair reader and nothing else of it.
#include "edit/change.h"
