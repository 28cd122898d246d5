// The report of the command line: kept for the program, which asks for it at its start.
#include "platform/dos/report.h"
#include "platform/dos/files.h"
#include "platform/dos/files_internal.h"

namespace {
const dosreport *request = nullptr;
}

void dos_setreport(const dosreport *r) {
    request = r;
    files_sethoststreams(r != nullptr);
}

const dosreport *dos_report() { return request; }

namespace vxf {
void report_reset() { dos_setreport(nullptr); }
} // namespace vxf
