// The program's entry.
#include "main/cmdloop.h"
#include "main/reset.h"
#include "main/startup.h"
#include "main/state.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include "report/report.h"

int vxmain(int argc, char **argv);

int vxmain(int argc, char **argv)
{
    rt_setunbuffered(rt_stdout);
    programreset();
    // A report asked for on the host command line runs instead of the command loop.
    if (const dosreport *r = dos_report()) dos_exit(report(r));
    int sdrive = initstate(argc, argv, drivetable, &diskinfo.drive);
    nostored = 1;
    startup(startdir, sdrive);
    cmdloop();
}
