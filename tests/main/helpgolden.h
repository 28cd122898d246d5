// The two help screens as the user sees them, line by line (trailing blanks included).
#pragma once

// The adjacent literals join into one string with no separator, so each row has to carry its own
// \n: without it, that row and the next would run together, and a comma between two rows would not
// compile. Blanks before the \n are part of the text and differ from row to row: "append cluster"
// is followed by two, "unappend cluster" by none. A caret as in '^L' is two plain characters, not
// a control code. Being static, the array is private to each source file that includes it, and its
// sizeof is one more than the text length because of the closing zero.
static const char commandsgolden[] =
    " Commands:\n"
    "\n"
    "        Drive:                  Movement:                 File Buffer: \n"
    "   'ld' log disk d          'n' next sector           'a' append sector \n"
    "   '^L' re-log drive        'b' back sector           'u' unappend sector \n"
    "   'fs' find string s       'h' next head             'A' append cluster  \n"
    "    BS  display stats       'N' next cluster          'U' unappend cluster\n"
    "                            'B' back cluster        '^An' append n bytes \n"
    "        Sector Buffer:     '^N' next track          '^Un' unappend n bytes \n"
    "    'c' change from n      '^B' back track           'gn' get n sectors \n"
    "   '^C' change dir     'sn,n,n' set position        '^Gn' get n sectors & move \n"
    "    'k' kill changes       'Sn' set to cluster n     'dn' display from n \n"
    "    '>' store             '^Sn' set to sector n      'vn' view from n \n"
    "    '<' retrieve            'r' range                 'e' empty \n"
    "    'w' write               'H' home                 '^E' empty no ask \n"
    " SPACE  display top         'E' end                  'ps' put to file s \n"
    "    CR  display rest       F10s goto file s         '^Ps' put no options\n"
    "   'tn' tag sector         ^END end of file          'is' insert file s \n"
    "  '1-9' goto tag          ^HOME start of file       '^Is' insert no options\n"
    "                         ^RIGHT next file cluster     'I' insert current file\n"
    "    'q' quit              ^LEFT back file cluster    'Cn' change from n \n"
    "    '?' more help          '^Q' go back              'Fs' find string s  \n";

// The '\\' in the third key row is a single backslash in the string, so what follows it stands one
// column further left in the text than it looks here; allow for that when lining up columns. The
// last row ends in two blanks and a newline, and both count in an exact comparison.
static const char extragolden[] =
    " Extra Commands:\n"
    "\n"
    "    'z' set params          'Z' display params        ',' toggle input radix\n"
    "    'Y' restore state      '^Y' save state            '!' shell to DOS\n"
    "    'x' view ini file       '\\' find, ignore case    '^F' find, ignore case\n"
    "    'm' map file            'M' map free space   'Pn,n,s' put sectors to s\n"
    "    F1  directory           F2  list files            F3  number of files\n"
    "    F4s change directory    F5  re-read sector        F6  append w/strip\n"
    "    F7  append w/convert    F8  append w/mask         F9  append w/options\n"
    "   SF1  display partial    SF2  display full         SF3  display ascii\n"
    "   SF4  display directory  SF6  DOS help             '^T' track file\n"
    "SRIGHT  next free clus.  SLEFT  back free clus.  \n";
