// The error vocabulary of the media: critical-error codes, and the results of a medium
// access that carry them.
#pragma once

// Critical-error codes: what the INT 24h handler receives and INT 25h/26h return in AL.
// Plain ints, so that 19 + code (the extended error) mixes with the DOS error numbers.
constexpr int CRIT_WRITEPROT = 0, CRIT_UNIT = 1, CRIT_NOTREADY = 2, CRIT_COMMAND = 3,
              CRIT_CRC = 4, CRIT_LENGTH = 5, CRIT_SEEK = 6, CRIT_MEDIA = 7, CRIT_NOTFOUND = 8,
              CRIT_PAPER = 9, CRIT_WRITEFAULT = 10, CRIT_READFAULT = 11, CRIT_GENERAL = 12;

// The result of a medium access: MEDIA_OK, or the failure of one critical-error code.
// A failure is never 0, write-protect (code 0) included; media_fail and media_crit are
// the only conversions between the two.
constexpr int MEDIA_OK = 0;
constexpr int media_fail(int crit) { return crit + 1; }
constexpr int media_crit(int rc) { return rc - 1; }
constexpr int MEDIA_WRITEPROT = media_fail(CRIT_WRITEPROT), MEDIA_UNIT = media_fail(CRIT_UNIT),
              MEDIA_NOTREADY = media_fail(CRIT_NOTREADY), MEDIA_CRC = media_fail(CRIT_CRC),
              MEDIA_LENGTH = media_fail(CRIT_LENGTH), MEDIA_SEEK = media_fail(CRIT_SEEK),
              MEDIA_BADMEDIA = media_fail(CRIT_MEDIA), MEDIA_NOTFOUND = media_fail(CRIT_NOTFOUND),
              MEDIA_WRITEFAULT = media_fail(CRIT_WRITEFAULT),
              MEDIA_READFAULT = media_fail(CRIT_READFAULT), MEDIA_GENERAL = media_fail(CRIT_GENERAL);

