// The process entry: host options, the machine, then the program.
#include "platform/machine.h"
#include "platform/dos.h"
#include "platform/bios/hostmsg.h"
#include "platform/media/journal.h"

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    // A closed standard stream would be the next file opened (an image, the log), and
    // the program's output and messages would be written into it.
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", fd ? O_WRONLY : O_RDONLY) < 0) return EXIT_BADARGS;
    hostopts o;
    static char *rest[256];
    int nrest = 0;
    int rc = host_parseargs(argc, argv, &o, rest, &nrest);
    if (rc == -1) return 0;
    if (rc != 0) return rc;
    journal_use(o.journal, o.journaldefault);
    char err[256] = "";
    if (bios_start(&o, err, sizeof err) != 0) {
        host_message(err[0] ? err : "the virtual PC could not start");
        return EXIT_BADARGS;
    }
    dos_exit(vxmain(nrest, rest));
}
