// The commands of tracking and the maps: Ctrl-T tracks the file under the cursor (or
// stops), 'm' lists the clusters of that file, 'M' the free clusters of the drive.
#include "main/commands.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "display/glyphs.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "platform/rtl.h"

namespace {

enum { FULLPATHLEN = 160 };

int haveindex() { return setval("files") && indexbuilt && clustmap && filetab; }

}  // namespace

void trackfilecmd(int)
{
    if (!haveindex())
        return;
    if (tracking) {
        trackfile(nullptr, 0);
        cprint(" file unlocked");
        return;
    }
    uint32_t owner = clustowner(sectclust(sector));
    if (!owner)
        return;
    int verify = setval("verify");
    if (setval("display") || verify)
        cprint(" track file ");
    if (verify && !yesno("", 0))
        return;
    const char *path = filepath(owner);
    cprint(" ");
    disktext(path, 0xFFFF);         // a path from the disk: controls shown as glyphs
    cprint(" locked");
    // The index is of the logged drive, which need not be the one DOS takes by default.
    char full[FULLPATHLEN];
    rt_snprintf(full, sizeof full, "%c:%s", 'A' + diskinfo.drive - 1, path);
    int r = trackfile(full, mapval(owner));
    if (r != 1)
        cprint(" lock error %d", r);
}

void mapfilecmd(int)
{
    if (!haveindex())
        return;
    uint32_t owner = clustowner(sectclust(sector));
    if (!owner)
        return;
    if (setval("display"))
        cprint(" map file ");
    disktext(filepath(owner), 0xFFFF);
    cprint("\n");
    mapclusters(clustmap, diskinfo.maxclust, mapval(owner), setval("radix"));
}

void mapfreecmd(int)
{
    if (!haveindex())
        return;
    if (setval("display"))
        cprint(" map free space");
    cprint("\n");
    if (!mapclusters(clustmap, diskinfo.maxclust, 0, setval("radix")))
        cprint(" no free space");
}
