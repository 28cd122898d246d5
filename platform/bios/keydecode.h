// Terminal input to BIOS key codes: a function over the bytes read so far and, for F11
// and F12 only, the kind of terminal.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the key at the start of buf[0..n). Returns the bytes it takes (>0) with *code the
// BIOS key code (0 when the bytes are no key, such as an unknown sequence), or 0 when buf
// holds only the start of a sequence and more may follow. With timedout set (no byte came
// within the Esc wait) the start of a sequence is decoded as it stands: a lone Esc is Esc.
size_t keydecode(const uint8_t *buf, size_t n, int timedout, uint16_t *code);

// How the terminal's ESC [ 2 3 ~ and ESC [ 2 4 ~ read: 0 (the start) F11 and F12, 1
// Shift-F1 and Shift-F2. Set when the terminal is opened, by keyf11shifted.
void keydecode_f11shifted(int on);
// Whether a terminal's F11 bytes are its Shift-F1, by its terminfo key strings (null when
// it has none): where the shifted keys run on from F11 (kf11 ESC [ 2 3 ~ and kf13, the
// key after kf12, ESC [ 2 5 ~: the linux console), F11 and Shift-F1 send the same bytes,
// and Shift-F1 is the key bound. Elsewhere kf13 has its own Shift-F1 form.
int keyf11shifted(const char *kf11, const char *kf13);

struct keyseq { const char *seq; uint16_t code; };
extern const keyseq keyseqs[];            // the escape sequences known, ended by {nullptr, 0}
