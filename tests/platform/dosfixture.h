// The platform tests' fixture under its first name.
#pragma once
#include "support/machine.h"

using cleandos = vxmachine;
