// --map and --map-text: the drive as a picture.
#include "report/report.h"
#include "platform/dos.h"

int mapreport(const dosreport *)
{
    return RPT_NOTHING;
}
