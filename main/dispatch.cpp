// The dispatch table: every key code that runs a command.
#include "main/cmdloop.h"
#include "main/commands.h"
#include "main/startup.h"
#include "config/savestate.h"
#include "config/settings.h"
#include "console/prompts.h"
#include "diag/debug.h"
#include "edit/change.h"
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "index/find.h"
#include "index/track.h"
#include "listing/listing.h"
#include "platform/bios.h"

typedef void (*command)(int key);

struct binding {
    uint16_t key;
    command run;
};

static void quit(int key) { shutdown(key); }
static void radix(int) { radixcmd(); }
static void debug(int)
{
    if (settings[ST_DEBUG].value) debugloop();
}

// key, command
static const binding bindings[] = {
    {'n', nextsector}, {KEY_DOWN, nextsector},
    {'b', backsector}, {KEY_UP, backsector},
    {'N', nextcluster}, {KEY_RIGHT, nextcluster},
    {'B', backcluster}, {KEY_LEFT, backcluster},
    {0x0E, nexttrack}, {KEY_PGDN, nexttrack},
    {0x02, backtrack}, {KEY_PGUP, backtrack},
    {'h', nexthead},
    {'+', movesectors}, {'=', movesectors}, {'-', movesectors},
    {'s', setposition},
    {'S', setcluster},
    {0x13, setsector},
    {'H', rootdir},
    {KEY_HOME, homeposition},
    {'E', endsector}, {KEY_END, endsector},
    {0x11, goback},
    {'t', tagsector},
    {'0', gototag}, {'1', gototag}, {'2', gototag}, {'3', gototag}, {'4', gototag},
    {'5', gototag}, {'6', gototag}, {'7', gototag}, {'8', gototag}, {'9', gototag},
    {'T', listtags},
    {'j', nextfileclust}, {KEY_CRIGHT, nextfileclust},
    {'J', backfileclust}, {KEY_CLEFT, backfileclust},
    {KEY_CHOME, homefile},
    {KEY_CEND, endfile},
    {KEY_SRIGHT, nextfree},
    {KEY_SLEFT, backfree},
    {KEY_F10, gotofile},
    // the sector view
    {'r', viewcmd}, {'R', viewcmd}, {0x12, viewcmd},
    {' ', viewcmd}, {0x0D, viewcmd},
    {0x5400, viewcmd}, {0x5500, viewcmd}, {0x5600, viewcmd}, {0x16, viewcmd},
    {0x5700, viewcmd}, {0x5800, viewcmd}, {0x5900, viewcmd},
    {0x0A, viewcmd}, {0x08, viewcmd},
    {'d', viewcmd}, {'v', viewcmd}, {'x', viewcmd},
    // the file buffer
    {'a', filebufcmd}, {'A', filebufcmd}, {0x01, filebufcmd},
    {'u', filebufcmd}, {'U', filebufcmd}, {0x15, filebufcmd},
    {'e', filebufcmd}, {0x05, filebufcmd},
    {'g', filebufcmd}, {0x07, filebufcmd},
    {0x4000, filebufcmd}, {0x4100, filebufcmd}, {0x4200, filebufcmd}, {0x4300, filebufcmd},
    {'C', changefilebuf},
    // find
    {'F', findcmd}, {0x06, findcmd}, {'f', findcmd}, {'\\', findcmd},
    // file transfer
    {'p', transfercmd}, {0x10, transfercmd}, {'i', transfercmd}, {0x09, transfercmd},
    {'I', transfercmd}, {'P', transfercmd},
    // tracking and maps
    {0x14, trackcmd}, {'m', trackcmd}, {'M', trackcmd},
    // listing
    {0x3B00, listcmd}, {0x3C00, listcmd}, {0x3D00, listcmd}, {0x3E00, listcmd},
    // settings (Alt-B is bound but no setting has its key)
    {0x1E00, altcmd}, {0x3000, altcmd}, {0x2E00, altcmd}, {0x2000, altcmd},
    {0x2100, altcmd}, {0x2200, altcmd}, {0x2300, altcmd}, {0x2600, altcmd},
    {0x3200, altcmd}, {0x1900, altcmd}, {0x1F00, altcmd}, {0x1400, altcmd},
    {0x2F00, altcmd}, {0x1100, altcmd},
    {'z', paramcmd}, {'Z', paramcmd},
    {',', radix},
    // saved state
    {'Y', statecmd}, {0x19, statecmd}, {'y', statecmd},
    {'D', debug},
    // sector buffer and drive
    {'c', changesector},
    {0x03, editdirent}, {0x04, editdirent},
    {'k', killchanges},
    {'>', storesector},
    {'<', retrievesector},
    {'w', writesector},
    {0x3F00, rereadsector},
    {'l', logdisk},
    {0x0C, relogdrive},
    {'*', filtertoggle},
    {'!', shellcmd},
    // help and the way out
    {'/', helpcmd}, {'?', helpcmd},
    {'q', quit}, {'.', quit}, {0x1B, quit},
    {0x2D00, quit},
};
static_assert(sizeof bindings / sizeof bindings[0] == 133);

static const binding *lookup(uint16_t key)
{
    for (const binding &b : bindings)
        if (b.key == key) return &b;
    return nullptr;
}

int isbound(uint16_t key)
{
    return lookup(key) != nullptr;
}

void dispatch(uint16_t key)
{
    const binding *b = lookup(key);
    if (b) b->run(key);
}
