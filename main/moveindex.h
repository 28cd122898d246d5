// The cluster-map searches behind the file-index moves.
#pragma once
#include <cstdint>

// The next cluster after from (dir > 0 upwards, else downwards) whose clustmap entry is
// e, wrapping between maxclust and 2; 0 when the search comes back to from. One pass
// at most, also from a start outside 2..maxclust.
uint32_t clustsearch(uint32_t from, int dir, int32_t e);
// The lowest (last 0) or highest (last 1) cluster whose entry is e; 0 when none.
uint32_t clustedge(int32_t e, int last);
