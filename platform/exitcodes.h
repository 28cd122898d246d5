// Exit codes of the host side (0..3 are the program's).
#pragma once

enum { EXIT_INPUTENDED = 4, EXIT_BADARGS = 64, EXIT_BREAK = 130 };

