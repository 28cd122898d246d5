// Any bytes as VORBIX.INI: read as start-up reads it, listed, shown page by page, and
// the views of a clean floppy drawn with the settings it gave (every radix the file may
// choose). The values the program relies on stay in their ranges.
#include "fuzzsupport.h"

#include "config/settings.h"
#include "config/readini.h"
#include "config/toggles.h"
#include "diskio/buffers.h"

namespace {

void check()
{
    for (int i = 0; i < NSETTINGS; i++)
        if (settings[i].name && settings[i].kind == 0 && settings[i].value != 0 && settings[i].value != 1)
            fz::fail("a switch holds neither 0 nor 1");
    if (setval("radix") < 2 || setval("radix") > 26) fz::fail("a radix outside 2..26");
    if (setval("i/o") < 0 || setval("i/o") > 2) fz::fail("an i/o mode outside 0..2");
    if (setval("write")) fz::fail("writing switched on by the file itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fz::scratch() + "/VORBIX.INI";
    fz::writefile(path, data, size);
    fz::machine();
    fz::logblank();
    snprintf(inipath, sizeof inipath, "%s", path.c_str());
    if (readini(path.c_str()) != 1) fz::fail("a file that exists was not read");
    check();
    showsettings(settings);
    fz::command('x', "        ");           // every page of it (Esc after eight)
    fz::command('Z');
    static const uint16_t views[] = {K_SF1, K_SF2, K_SF3, K_SF4, K_SF5, K_ENTER, K_BS, CTRL('J')};
    uint32_t regions[] = {0, diskinfo.rootsec, diskinfo.dirend + 1u};
    for (uint32_t s : regions) {
        diskio(SET_SECTOR, (int32_t)s, secbuf);
        showsector();
        for (uint16_t k : views) fz::command(k);
    }
    fz::command('D', "q");
    fz::done();
    return 0;
}
