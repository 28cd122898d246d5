// The report options of the host command line (--check, --owners, --find, --map and the
// options that shape them): their rows are report_rows (optable.h); what they take is
// checked there and handed to DOS as one request once the drives are mounted.
#pragma once

struct hostopts;

// What --help says before the rows of the reports.
extern const char report_helphead[];

// Once every drive is mounted: the VORBIX options left in rest (a report takes only a
// drive letter, which becomes the default drive), the checks across options, and the
// request handed to DOS. 0, or EXIT_BADARGS after printing why.
int report_finish(hostopts *o, char **rest, int *nrest);

// Forgets the options taken so far (a new command line, tests).
void report_reset_args();
// A report was asked for: its drives are only read, so they are opened read-only and
// hold no lock that would keep a session from writing.
int report_asked();
