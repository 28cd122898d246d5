// Any bytes as VORBIX.SAV: shown, then restored as Y restores it (the drive it names
// logged, a sector or tag beyond that drive refused); what is then saved reads back as
// the same state.
#include "fuzzsupport.h"

#include "config/savestate.h"
#include "config/settings.h"
#include "diskio/buffers.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fz::scratch() + "/VORBIX.SAV";
    static const std::string again = fz::scratch() + "/AGAIN.SAV";
    fz::writefile(path, data, size);
    fz::machine();
    setvalue("verify", 0);
    fz::logblank();
    char err[256];
    // C: the same floppy as a fixed disk (logged through its device parameters).
    if (drive_mount_memory('C', fz::blank().data(), fz::blank().size(), "fixed", err, sizeof err))
        fz::fail(err);
    snprintf(savepath, sizeof savepath, "%s", path.c_str());
    fz::command('y');
    fz::command('Y');
    if (sector >= diskinfo.nsectors) fz::fail("a restored sector beyond the drive");
    for (uint32_t t : tags)
        if (t >= diskinfo.nsectors) fz::fail("a restored tag beyond the drive");

    int drive = diskinfo.drive;
    uint32_t sec = sector, was[NTAGS];
    memcpy(was, tags, sizeof was);
    char find[FINDTEXTLEN];
    memcpy(find, findtext, sizeof find);
    if (savestate(again.c_str()) != 1) fz::fail("the state could not be saved");
    if (loadstate(again.c_str(), 0) != 1) fz::fail("a saved state does not read back");
    if (diskinfo.drive != drive || sector != sec || memcmp(tags, was, sizeof was) ||
        memcmp(findtext, find, FINDTEXTLEN - 1))
        fz::fail("a saved state reads back as another");
    fz::done();
    return 0;
}
