// The debug commands ('D' while "Debug" is on).
#pragma once

void debugloop();
