// The tracking filter: while a file is tracked, every key of the command loop passes
// through here first. Moves by sector or cluster become moves along the file's own
// clusters, moves that would leave the file are swallowed, and the quit keys end the
// tracking instead.
#include "index/track.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "platform/bios.h"

namespace {

enum trackact : uint8_t {
    T_PASS,         // let it through
    T_SWALLOW,      // drop it
    T_BECOMES,      // rewrite it to the key in the table
    T_ATFIRST,      // becomes it at the first sector of a cluster, else pass
    T_ATLAST,       // becomes it at the last sector of a cluster, else pass
    T_END,          // ends tracking
};

struct trackrule {
    uint16_t key;
    trackact act;
    uint16_t to;
};

enum { K_NEXTFILE = 'j', K_BACKFILE = 'J', K_ESC = 0x1B };

// key          while tracking  becomes      the command it normally runs
const trackrule trackrules[] = {
    {'b',         T_ATFIRST, K_BACKFILE},   // back sector
    {KEY_UP,      T_ATFIRST, K_BACKFILE},
    {'n',         T_ATLAST,  K_NEXTFILE},   // next sector
    {KEY_DOWN,    T_ATLAST,  K_NEXTFILE},
    {'B',         T_BECOMES, K_BACKFILE},   // back cluster
    {KEY_LEFT,    T_BECOMES, K_BACKFILE},
    {'N',         T_BECOMES, K_NEXTFILE},   // next cluster
    {KEY_RIGHT,   T_BECOMES, K_NEXTFILE},
    {'H',         T_BECOMES, KEY_CHOME},    // root: the file's lowest cluster
    {KEY_HOME,    T_BECOMES, KEY_CHOME},    // home
    {'E',         T_BECOMES, KEY_CEND},     // end of the drive: the file's highest
    {KEY_END,     T_BECOMES, KEY_CEND},
    {0x02,        T_SWALLOW, 0},            // Ctrl-B back track
    {KEY_PGUP,    T_SWALLOW, 0},
    {0x0E,        T_SWALLOW, 0},            // Ctrl-N next track
    {KEY_PGDN,    T_SWALLOW, 0},
    {0x06,        T_SWALLOW, 0},            // Ctrl-F find in the buffer, any case
    {0x07,        T_SWALLOW, 0},            // Ctrl-G get sectors and move
    {0x12,        T_SWALLOW, 0},            // Ctrl-R range backwards
    {0x13,        T_SWALLOW, 0},            // Ctrl-S set sector
    {'+',         T_SWALLOW, 0},            // move ahead n sectors
    {'=',         T_PASS,    0},            // move ahead n sectors
    {'-',         T_SWALLOW, 0},            // move back n sectors
    {'R',         T_SWALLOW, 0},            // range by clusters
    {'S',         T_SWALLOW, 0},            // set cluster
    {'\\',        T_SWALLOW, 0},            // find on the drive, any case
    {'f',         T_SWALLOW, 0},            // find on the drive
    {'h',         T_SWALLOW, 0},            // next head
    {'r',         T_SWALLOW, 0},            // range
    {'s',         T_SWALLOW, 0},            // set position
    {KEY_F10,     T_SWALLOW, 0},            // go to a file
    {K_ESC,       T_END,     0},            // quit
    {'.',         T_END,     0},
    {'q',         T_END,     0},
};
static_assert(sizeof trackrules / sizeof trackrules[0] == 34);

// " exit tracking"; a question unless the key is Esc. 1 lets the key go on to its own
// command (the user said no), -1 when tracking ended.
int endbykey(uint16_t key)
{
    int verify = setval("verify");
    if (setval("display") || verify)
        cprint(" exit tracking");
    if (key != K_ESC && verify && !yesno("", 0))
        return 1;
    trackfile(nullptr, 0);
    return -1;
}

} // namespace

int trackkey(uint16_t *key)
{
    if (!tracking)
        return 0;
    for (const trackrule &r : trackrules) {
        if (r.key != *key)
            continue;
        uint16_t place = clustoffset(sector);
        switch (r.act) {
        case T_PASS:
            return 1;
        case T_SWALLOW:
            return -1;
        case T_ATFIRST:
            if (place == 0)
                *key = r.to;
            return 1;
        case T_ATLAST:
            if (place == diskinfo.clustsecs - 1)
                *key = r.to;
            return 1;
        case T_BECOMES:
            *key = r.to;
            return 1;
        case T_END:
            return endbykey(*key);
        }
    }
    return 1;
}
