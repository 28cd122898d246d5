// The logging steps shared by 'l' and ^L (the commands themselves are in commands.h).
#pragma once

// relog, then free clusters and the statistics; clears ioerror on a logging error.
void logsteps(int drive);
