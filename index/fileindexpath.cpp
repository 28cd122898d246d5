// Paths of the file index: the full path of a record, and the cluster of a path.
#include "index/fileindex.h"
#include "diskio/diskinfo.h"
#include <cstring>

namespace {

enum { PATHBUFLEN = 144, MAXLEVELS = 10 };

char pathbuf[PATHBUFLEN];

}  // namespace

// Records are appended depth first, so a parent always comes before its children; a
// parent link that does not (a damaged table) ends the path like the root does.
const char *filepath(uint32_t rec)
{
    pathbuf[0] = 0;
    uint32_t n = rec;
    if (n == 0 || n >= nfiles || !filetab)
        return pathbuf;
    uint32_t chain[MAXLEVELS];
    int levels = 0;
    while (n != 0) {
        if (levels == MAXLEVELS) {
            strcpy(pathbuf, "max lev error");
            return pathbuf;
        }
        chain[levels++] = n;
        uint32_t up = mapword(filetab[n].parent);
        n = up < n ? up : 0;
    }
    // At most ten names of twelve characters and their backslashes: 130 bytes.
    size_t len = 0;
    for (int i = levels - 1; i >= 0; i--) {
        const filerec &r = filetab[chain[i]];
        size_t k = strnlen(r.name, sizeof r.name - 1);
        if (len + 1 + k >= sizeof pathbuf)
            break;
        pathbuf[len++] = '\\';
        memcpy(pathbuf + len, r.name, k);
        len += k;
    }
    pathbuf[len] = 0;
    return pathbuf;
}

static int sameword(const char *a, const char *b)
{
    for (;; a++, b++) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != y)
            return 0;
        if (!x)
            return 1;
    }
}

// Each component is looked for among the entries of the directory the previous one
// matched (the root for the first), so that \A\X never finds an X that lies under
// another directory.
uint32_t findpath(char *path)
{
    if (!filetab || !clustmap)
        return 0;
    uint32_t dir = 0, found = 0;
    int any = 0;
    char *p = path;
    if (p[0] && p[1] == ':')
        p += 2;                 // a drive prefix: the index is of the logged drive
    while (*p) {
        while (*p == '\\')
            p++;
        if (!*p)
            break;
        char *word = p;
        while (*p && *p != '\\')
            p++;
        if (*p)
            *p++ = 0;
        any = 1;
        found = 0;
        for (uint32_t n = dir + 1u; n < nfiles; n++) {
            const filerec &r = filetab[n];
            if (mapword(r.parent) == dir && sameword(word, r.name)) {
                found = n;
                break;
            }
        }
        if (!found)
            return 0;
        dir = found;
    }
    if (!any)
        return 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++)
        if (mapword(clustmap[c]) == found)
            return c;
    return 0;
}
