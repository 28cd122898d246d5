// The two help screens, printed line by line; trailing blanks are part of the lines.
#include "main/cmdloop.h"
#include "main/state.h"
#include "console/console.h"

// Keeps the two help screens as fixed text and prints one or both. '/' shows the commands and,
// when lines50 is set, the extra commands below them; '?' shows the extra ones alone. The text is
// not derived from the dispatch table, so a changed binding needs its row changed here by hand. In
// the quoted entries the key comes first and what is typed after it follows: 'ld' is the key l and
// then a drive, '^An' is Ctrl-A and then a number.
static const char *const commandscreen[] = {
    " Commands:\n",
    "        Drive:                  Movement:                 File Buffer: ",
    "   'ld' log disk d          'n' next sector           'a' append sector ",
    "   '^L' re-log drive        'b' back sector           'u' unappend sector ",
    "   'fs' find string s       'h' next head             'A' append cluster  ",
    "    BS  display stats       'N' next cluster          'U' unappend cluster",
    "                            'B' back cluster        '^An' append n bytes ",
    "        Sector Buffer:     '^N' next track          '^Un' unappend n bytes ",
    "    'c' change from n      '^B' back track           'gn' get n sectors ",
    "   '^C' change dir     'sn,n,n' set position        '^Gn' get n sectors & move ",
    "    'k' kill changes       'Sn' set to cluster n     'dn' display from n ",
    "    '>' store             '^Sn' set to sector n      'vn' view from n ",
    "    '<' retrieve            'r' range                 'e' empty ",
    "    'w' write               'H' home                 '^E' empty no ask ",
    " SPACE  display top         'E' end                  'ps' put to file s ",
    "    CR  display rest       F10s goto file s         '^Ps' put no options",
    "   'tn' tag sector         ^END end of file          'is' insert file s ",
    "  '1-9' goto tag          ^HOME start of file       '^Is' insert no options",
    "                         ^RIGHT next file cluster     'I' insert current file",
    "    'q' quit              ^LEFT back file cluster    'Cn' change from n ",
    "    '?' more help          '^Q' go back              'Fs' find string s  ",
    nullptr,
};

// The backslash key takes two characters in the source and prints as one, so its row looks a
// column too wide here. The nullptr must stay last, as in the first table: it marks the end of the
// list.
static const char *const extrascreen[] = {
    " Extra Commands:\n",
    "    'z' set params          'Z' display params        ',' toggle input radix",
    "    'Y' restore state      '^Y' save state            '!' shell to DOS",
    "    'x' view ini file       '\\' find, ignore case    '^F' find, ignore case",
    "    'm' map file            'M' map free space   'Pn,n,s' put sectors to s",
    "    F1  directory           F2  list files            F3  number of files",
    "    F4s change directory    F5  re-read sector        F6  append w/strip",
    "    F7  append w/convert    F8  append w/mask         F9  append w/options",
    "   SF1  display partial    SF2  display full         SF3  display ascii",
    "   SF4  display directory  SF6  DOS help             '^T' track file",
    "SRIGHT  next free clus.  SLEFT  back free clus.  ",
    nullptr,
};

void help(int screen)
{
    // A screen number other than HELP_EXTRA gets the command list.
    printlist(screen == HELP_EXTRA ? extrascreen : commandscreen);
}

void morehelpcmd(int)
{
    help(HELP_EXTRA);
}

void helpcmd(int)
{
    help(HELP_COMMANDS);
    // Without lines50 the extra commands are left to '?'.
    if (lines50) {
        cprint("\n");
        help(HELP_EXTRA);
    }
}
