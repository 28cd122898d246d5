// What the reports write: records on standard output, one a line, as tab-separated fields
// under a header line or as JSON Lines; messages and a progress line on standard error.
// Both are DOS handles (1 and 2), so the output follows their redirection.
#pragma once
#include <cstdint>

// The columns of the records that follow (names for the header and the JSON keys); the
// header line is written at once unless json. The list must live while records are made.
void outstart(const char *const *columns, int ncols, int json);
void outnum(uint64_t v);            // the next field: a number
void outtext(const char *s);        // the next field: text; bytes outside 0x20..0x7E as \xHH
void outtextn(const char *s, uint32_t n);
// The same, but the UTF-8 of characters from U+00A0 up goes out as it is (a long name).
void outtextu(const char *s);
// The length of a UTF-8 sequence at s (left bytes there) of a character from U+00A0 up,
// none of them a control, or 0.
uint32_t utf8len(const uint8_t *s, uint32_t left);
void outnone();                     // the next field: nothing ("-", or null in JSON)
void outend();                      // the record is complete: its line goes out
uint32_t outrecords();
// A line as it is (no fields, no escapes: the caller writes printable ASCII only).
void outline(const char *s);              // records written since outstart
// Sends what is buffered; 0, or -1 when standard output could not take it all (then
// nothing more is written).
int outflush();
int outfailed();

// A message line on standard error: "vorbix: " and the text.
void outmsg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The progress line of a long report, on standard error only when that is a terminal:
// what, and done out of total, redrawn when the percentage changes. progressend clears it.
void progress(const char *what, uint64_t done, uint64_t total);
void progressend();

void outreset();                    // nothing started (start of a run, tests)
