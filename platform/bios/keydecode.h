// Terminal input to BIOS key codes: a pure function over the bytes read so far.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the key at the start of buf[0..n). Returns the bytes it takes (>0) with *code the
// BIOS key code (0 when the bytes are no key, such as an unknown sequence), or 0 when buf
// holds only the start of a sequence and more may follow. With timedout set (no byte came
// within the Esc wait) the start of a sequence is decoded as it stands: a lone Esc is Esc.
size_t keydecode(const uint8_t *buf, size_t n, int timedout, uint16_t *code);

struct keyseq { const char *seq; uint16_t code; };
extern const keyseq keyseqs[];            // the escape sequences known, ended by {nullptr, 0}
