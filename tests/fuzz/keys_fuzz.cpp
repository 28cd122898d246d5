// Terminal bytes through the key decoder, and the same bytes as key notation. A key is
// decoded the same however the bytes were split into reads; every call takes what it
// says, within the bytes given; notation gives keys or one message.
#include "fuzzsupport.h"

#include "platform/bios/keydecode.h"
#include "platform/bios/keynotation.h"

#include <cstring>
#include <string>

namespace {

void decodeall(const uint8_t *buf, size_t n)
{
    size_t off = 0;
    while (off < n) {
        uint16_t code = 0;
        size_t left = n - off;
        size_t used = keydecode(buf + off, left, 0, &code);
        if (used) {
            // The bytes of that key alone, as a read that ended after them gives them:
            // the same key, or (a lone Esc, told by the byte after it) a wait for more
            // that gives the same key when the wait runs out.
            uint16_t again = 0;
            size_t n2 = keydecode(buf + off, used, 0, &again);
            if (n2 == 0) n2 = keydecode(buf + off, used, 1, &again);
            if (n2 != used || again != code)
                fz::fail("a key decodes differently when the bytes after it are missing");
        } else {
            used = keydecode(buf + off, left, 1, &code);   // the Esc wait ran out
            if (!used) fz::fail("a timed-out decode took no byte");
        }
        if (used > left) fz::fail("the decoder took more bytes than it was given");
        off += used;
    }
}

void notation(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, strnlen((const char *)data, size));
    std::vector<scriptkey> keys;
    char err[96];
    memset(err, 'x', sizeof err);
    if (keynotation(text.c_str(), keys, err, sizeof err)) {
        if (!memchr(err, 0, sizeof err) || !err[0]) fz::fail("a refused notation without its message");
        return;
    }
    for (const scriptkey &k : keys)
        if (k.code == 0 || k.busy > 1) fz::fail("notation gave a key that is no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    keydecode_f11shifted(size && (data[0] & 1));
    decodeall(data, size);
    notation(data, size);
    keydecode_f11shifted(0);
    return 0;
}
