// The host files of a run that must not be a mounted image, checked after mounting.
#pragma once

struct hostopts;

// 0, or EXIT_BADARGS after one line on standard error: the screen log, the journal or a
// standard stream is the image or device of a mounted drive.
int host_checkoutputs(const hostopts *o);
