// The report options of the host command line (--check, --owners, --find, --map and the
// options that shape them), parsed and checked here and handed to DOS as one request.
#pragma once
#include <string>

struct hostopts;

// What --help says of them, printed after the rest of the help.
extern const char report_help[];

// Takes argv[*i] when it is a report option: name is the option up to a '=', val what
// follows it (hasval) or nothing yet; a value in the next argument advances *i. Returns
// 1 when taken, 0 when it is no report option, and EXIT_BADARGS after printing why an
// option is refused.
int report_option(const std::string &name, bool hasval, const std::string &val, int argc,
                  char **argv, int *i);

// Once every drive is mounted: the VORBIX options left in rest (a report takes only a
// drive letter, which becomes the default drive), the checks across options, and the
// request handed to DOS. 0, or EXIT_BADARGS after printing why.
int report_finish(hostopts *o, char **rest, int *nrest);

// Forgets the options taken so far (a new command line, tests).
void report_reset_args();
