// The report the host command line asks for, as the host hands it to DOS (dos_report in
// platform/dos.h is the program's side). The program above the platform never includes
// this header.
#pragma once
#include "platform/dos.h"

// Takes the request (the host keeps what it points to for the whole run), or nullptr for
// none; with a request, handles 1 and 2 become the host's standard streams.
void dos_setreport(const dosreport *r);
