// The report options of the host command line (--check, --owners, --find, --map and the
// options that shape them): their rows are report_rows (optable.h); what they take is
// checked there and handed to DOS as one request once the drives are mounted.
#pragma once
#include <string>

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

// --to DIR of --undelete (todir.cpp): refused when it names a drive or lies inside an
// image of the run, and mounted as a folder drive on the last free letter; when it is
// missing, its parent is mounted and *sub is the name of the directory for the report to
// make there ("" when DIR is there). 0 with the letter (0 = A:), or EXIT_BADARGS after
// saying why; shown names the option in refusals.
int todir_mount(const std::string &shown, const std::string &dir, int *letter, std::string *sub);
