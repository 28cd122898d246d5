// The dispatch table: every key code that runs a command.
#include "main/cmdloop.h"
#include "main/commands.h"
#include "main/findcmds.h"
#include "main/startup.h"
#include "config/savestate.h"
#include "config/settings.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "diag/debug.h"
#include "display/display.h"
#include "edit/change.h"
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "listing/listing.h"

namespace {

// Turns a key code into a command by searching one flat table of key and function pairs. The loop
// hands dispatch the key as the tracking filter left it, so an 'n' rewritten to 'j' at the last
// sector of a cluster runs nextfileclust. A command receives the key that started it, which lets
// several keys share one function and still be told apart. Both isbound and dispatch use the same
// search, so they agree on which keys are known.
typedef void (*command)(int key);

// One row binds one key: a command with two keys needs two rows, since the search compares a
// single code.
struct binding {
    // Must be in the form keycode yields: the bare character for the typing area, otherwise the
    // full scan-code word.
    uint16_t key;
    command run;
};

void quit(int key) { shutdown(key); }
void radix(int) { radixcmd(); }
void debug(int)
{
    if (settings[ST_DEBUG].value) debugloop();
}

// key, command (keys on one line of the command list run the same command)
const binding bindings[] = {
    // movement
    {'n', nextsector}, {K_DOWN, nextsector},
    {'b', backsector}, {K_UP, backsector},
    {'N', nextcluster}, {K_RIGHT, nextcluster},
    {'B', backcluster}, {K_LEFT, backcluster},
    {CTRL('N'), nexttrack}, {K_PGDN, nexttrack},
    {CTRL('B'), backtrack}, {K_PGUP, backtrack},
    {'h', nexthead},
    {'+', movesectors}, {'=', movesectors},
    {'-', movesectors},
    {'s', setposition},
    {'S', setcluster},
    {CTRL('S'), setsector},
    {'H', rootdir},
    {K_HOME, homeposition},
    {'E', endsector}, {K_END, endsector},
    {CTRL('Q'), goback},
    {'t', tagsector},
    {'0', gototag}, {'1', gototag}, {'2', gototag}, {'3', gototag}, {'4', gototag},
    {'5', gototag}, {'6', gototag}, {'7', gototag}, {'8', gototag}, {'9', gototag},
    {'T', listtags},
    {'j', nextfileclust}, {K_CRIGHT, nextfileclust},
    {'J', backfileclust}, {K_CLEFT, backfileclust},
    {K_CHOME, homefile},
    {K_CEND, endfile},
    {K_SRIGHT, nextfree},
    {K_SLEFT, backfree},
    {K_F10, gotofile},
    // the sector view
    {'r', rangecmd},
    {'R', rangecmd},
    {CTRL('R'), rangecmd},
    {' ', redraw},
    {K_ENTER, restview},
    {K_SF1, partialview},
    {K_SF2, fullview},
    {K_SF3, textview}, {CTRL('V'), textview},
    {K_SF4, entryview},
    {K_SF5, bootview},
    {K_SF6, layouthelp},
    {CTRL('J'), statuscmd},
    {K_BS, statscmd},
    {'d', bufview},
    {'v', bufview},
    // the file buffer
    {'a', appendsector},
    {'A', appendcluster},
    {CTRL('A'), appendbytes},
    {'u', unappendsector},
    {'U', unappendcluster},
    {CTRL('U'), unappendbytes},
    {'e', emptybuf},
    {CTRL('E'), emptybuf},
    {'g', getsectors},
    {CTRL('G'), getsectors},
    {K_F6, appendfiltered}, {K_F7, appendfiltered}, {K_F8, appendfiltered},
    {K_F9, appendfiltered},
    {'C', changefilebuf},
    // find
    {'F', findbufcmd}, {CTRL('F'), findbufcmd},
    {'f', finddiskcmd},
    {'\\', finddiskcmd},
    // file transfer
    {'p', putcmd}, {CTRL('P'), putcmd},
    {'i', insertcmd}, {K_TAB, insertcmd},
    {'I', insertcurrent},
    {'P', putsectscmd},
    // tracking and maps
    {CTRL('T'), trackfilecmd},
    {'m', mapfilecmd},
    {'M', mapfreecmd},
    // listing
    {K_F1, dircmd},
    {K_F2, listfilescmd},
    {K_F3, countfilescmd},
    {K_F4, chdircmd},
    // settings (Alt-B is bound but no setting has its key)
    {K_ALTA, altcmd}, {K_ALTB, altcmd}, {K_ALTC, altcmd}, {K_ALTD, altcmd},
    {K_ALTF, altcmd}, {K_ALTG, altcmd}, {K_ALTH, altcmd}, {K_ALTL, altcmd},
    {K_ALTM, altcmd}, {K_ALTP, altcmd}, {K_ALTS, altcmd}, {K_ALTT, altcmd},
    {K_ALTV, altcmd}, {K_ALTW, altcmd},
    {'z', setparams},
    {'Z', showparams},
    {',', radix},
    // saved state
    {'Y', restorecmd},
    {CTRL('Y'), savecmd},
    {'y', showstatecmd},
    {'x', inicmd},
    {'D', debug},
    // sector buffer and drive
    {'c', changesector},
    {CTRL('C'), editdirent}, {CTRL('D'), editdirent},
    {'k', killchanges},
    {'>', storesector},
    {'<', retrievesector},
    {'w', writesector},
    {K_F5, rereadsector},
    {'l', logdisk},
    {CTRL('L'), relogdrive},
    {'*', filtertoggle},
    {'!', shellcmd},
    // help and the way out
    {'/', helpcmd},
    {'?', morehelpcmd},
    {'q', quit}, {'.', quit}, {K_ESC, quit},
    {K_ALTX, quit},
};
// Adding or removing a row means changing this count too; a row lost by accident stops the build.
static_assert(sizeof bindings / sizeof bindings[0] == 133);

const binding *lookup(uint16_t key)
{
    for (const binding &b : bindings)
        if (b.key == key) return &b;
    return nullptr;
}

}  // namespace

int isbound(uint16_t key)
{
    return lookup(key) != nullptr;
}

void dispatch(uint16_t key)
{
    const binding *b = lookup(key);
    // A key without a row is dropped silently, and the loop simply prompts again.
    if (b) b->run(key);
}
