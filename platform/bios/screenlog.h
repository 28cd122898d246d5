// The screen log: rows as they scroll off the top, then the final screen (platform only).
#pragma once
#include <cstddef>
#include <cstdint>

int slog_open(const char *path, char *err, size_t errlen);   // "-": standard output; 0 or 1
void slog_row(const uint8_t *cells);       // one row of 80 cells, if a log is open
void slog_finish();                        // the final screen, then close (idempotent)
void slog_emergency();                     // the same from a signal handler
int slog_isopen();
// One row as UTF-8 without trailing blanks, into out (at least 80 * 3 + 1 bytes); length.
size_t slog_format(const uint8_t *cells, char *out);
