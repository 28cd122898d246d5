// The program's entry.
#include "main/cmdloop.h"
#include "main/startup.h"
#include "main/state.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "platform/rtl.h"

int vxmain(int argc, char **argv);

int vxmain(int argc, char **argv)
{
    rt_setunbuffered(rt_stdout);
    noerror();
    int sdrive = initstate(argc, argv, drivetable, &diskinfo.drive);
    nostored = 1;
    startup(startdir, sdrive);
    cmdloop();
}
