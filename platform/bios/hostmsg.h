// Messages of the host side on standard error: "vorbix: " and the parts joined by ": ".
// A part may hold bytes from the command line (an image's path): every byte a terminal
// would act on is written as \xHH, so no argument can move the cursor or set a title.
#pragma once
#include <cstddef>

void host_message(const char *first, const char *second = nullptr);
// text escaped into out (outlen bytes, always NUL-ended, cut when full); its length
size_t host_escape(const char *text, char *out, size_t outlen);
