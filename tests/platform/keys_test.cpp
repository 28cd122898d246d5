// The keyboard: the key notation, decoding terminal bytes, the script's timing (<busy>),
// DOS 08h/0Bh/0Ch and INT 16h, the end of input and Ctrl-C.
#include "keys_cases.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/keydecode.h"
#include "platform/bios/keynotation.h"
#include "platform/machine.h"
#include "platform/bios/screenlog.h"
#include "support/session.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Returns only the codes, dropping whatever else a scriptkey holds. With an error pointer given,
// it receives the message when keynotation returns nonzero and an empty string on success.
std::vector<uint16_t> parse(const std::string &text, std::string *error = nullptr) {
    std::vector<scriptkey> keys;
    char err[200] = "";
    int rc = keynotation(text.c_str(), keys, err, sizeof err);
    if (error) *error = rc ? err : "";
    std::vector<uint16_t> codes;
    for (auto &k : keys) codes.push_back(k.code);
    return codes;
}

// used is how many bytes the decoder consumed, with 0 meaning that it needs more input. A code of
// 0 with used above 0 means the bytes were swallowed without giving a key.
struct decoded { size_t used; uint16_t code; };
// timedout set to 1 tells the decoder that nothing more follows, so a pending prefix must be
// settled now.
decoded decode(const std::string &b, int timedout = 0) {
    decoded d{0, 0};
    d.used = keydecode((const uint8_t *)b.data(), b.size(), timedout, &d.code);
    return d;
}

TEST(KeyNotation, EveryNamedKey) {
    for (auto &k : namedkeys()) {
        std::string err;
        auto codes = parse(k.notation, &err);
        // Fatal, because codes[0] below would be read from an empty vector if the notation were
        // refused.
        ASSERT_EQ(codes.size(), 1u) << k.notation << ": " << err;
        EXPECT_EQ(codes[0], k.code) << k.notation;
    }
    // Alt codes have a zero low byte: x has scan code 2D, so 2D00. Ctrl codes carry the letter's
    // position instead: q is scan code 10 and letter 17, so 1011.
    EXPECT_EQ(parse("<enter><a-X><c-Q>"), (std::vector<uint16_t>{0x1C0D, 0x2D00, 0x1011}))
        << "names are read without regard to case";
}

TEST(KeyNotation, CharactersWhitespaceAndErrors) {
    // The high byte is the scan code and the low byte the character. 1 and ! share scan code 02
    // and differ only below it: 0231 and 0221.
    EXPECT_EQ(parse("aZ1!~/"), (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x0231, 0x0221, 0x297E, 0x352F}));
    // Blanks, tabs and line ends in the notation type nothing; a space has to be written as
    // <Space>.
    EXPECT_EQ(parse(" n \n q\t<Space>\r\n"), (std::vector<uint16_t>{0x316E, 0x1071, 0x3920}));
    // A > that closes no key name is an ordinary character, while < has to be written as <lt>.
    EXPECT_EQ(parse("a<lt>b>"), (std::vector<uint16_t>{0x1E61, 0x333C, 0x3062, 0x343E}));
    EXPECT_EQ(parse("\xc3\xa9"), (std::vector<uint16_t>{0x0082})) << "UTF-8 of a code page 437 character";
    struct { const char *text, *msg; } bad[] = {
        {"<Foo>", "unknown key <Foo>"},
        {"a<b", "'<' without a key name"},
        {"<Enter", "'<' without a key name"},
        {"<F11>", "unknown key <F11>"},
        {"<A-1>", "unknown key <A-1>"},
        {"\xef\xbb\xbfq", "U+FEFF is a character the keyboard cannot type"},
        {"a\xe2\x82\xac", "U+20AC is a character"},
        {"\xff", "byte 0xFF is not UTF-8"},
    };
    // The codes are ignored here; each message is matched in part, so its wording may grow around
    // the quoted piece.
    for (auto &b : bad) {
        std::string err;
        parse(b.text, &err);
        EXPECT_NE(err.find(b.msg), std::string::npos) << b.text << " gave: " << err;
    }
}

// Only the bare Esc byte is decoded as timed out, since it is also the start of every longer
// sequence. The expected code goes through fromterminal because Ctrl-H, Ctrl-I and Ctrl-M share
// their bytes with Backspace, Tab and Enter.
TEST(KeyDecode, TerminalBytesOfEveryNamedKey) {
    for (auto &k : namedkeys()) {
        decoded d = decode(k.bytes, k.bytes == "\x1b");
        EXPECT_EQ(d.used, k.bytes.size()) << k.notation;
        EXPECT_EQ(d.code, fromterminal(k)) << k.notation;
    }
}

// Literals such as "\x1b" "A" are split because a hex escape would otherwise take the A as another
// digit.
TEST(KeyDecode, SequencesOfOtherTerminals) {
    struct { const char *bytes; uint16_t code; } cases[] = {
        // linux console: F1..F5, and Shift-F3..F10 as the bytes xterm has for F13, ...
        // (F11 and F12: ElevenAndTwelveByTerminfo)
        {"\x1b[[A", 0x3B00}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00}, {"\x1b[[D", 0x3E00},
        {"\x1b[[E", 0x3F00}, {"\x1b[25~", 0x5600},
        {"\x1b[26~", 0x5700}, {"\x1b[28~", 0x5800}, {"\x1b[29~", 0x5900}, {"\x1b[31~", 0x5A00},
        {"\x1b[32~", 0x5B00}, {"\x1b[33~", 0x5C00}, {"\x1b[34~", 0x5D00},
        // application cursor and keypad modes, rxvt, old xterm
        {"\x1bOA", 0x4800}, {"\x1bOD", 0x4B00}, {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00},
        {"\x1b[H", 0x4700}, {"\x1b[F", 0x4F00}, {"\x1b[7~", 0x4700}, {"\x1b[8~", 0x4F00},
        {"\x1b[11~", 0x3B00}, {"\x1b[14~", 0x3E00}, {"\x1bO2P", 0x5400},
        {"\x1bOd", 0x7300}, {"\x1bOc", 0x7400},
        {"\x1b[7^", 0x7700}, {"\x1b[8^", 0x7500},
        {"\x1bOM", 0x1C0D},                   // keypad Enter in application mode
        {"\n", 0x240A},                       // so LF is Ctrl-J, even under tmux
        {"\x08", 0x0E08},
        {"\x1b" "A", 0x1E00},                 // Alt with a capital is the same key
        {"\x1b" "5", 0x7C00}, {"\x1b" ".", 0x3400},
        {"\xc3\xa9", 0x0082}, {"\xe2\x96\x91", 0x00B0},
    };
    for (auto &c : cases) {
        decoded d = decode(c.bytes);
        EXPECT_EQ(d.used, std::string(c.bytes).size()) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(d.code, c.code) << testing::PrintToString(std::string(c.bytes));
    }
}

// The terminal is kept in keypad application mode; the keypad's digits and operators
// still arrive as the keys of the bytes they send in numeric mode.
TEST(KeyDecode, KeypadInApplicationModeAsInNumericMode) {
    // The two strings pair up by position: p with 0, y with 9, then k with +, m with -, j with *,
    // o with / and n with the point.
    const char *keypad = "pqrstuvwxykmjon", *numeric = "0123456789+-*/.";
    for (int i = 0; keypad[i]; i++) {
        std::string seq = std::string("\x1bO") + keypad[i];
        // The expected code comes from the decoder itself, so this checks that both forms agree,
        // not which code they give.
        decoded d = decode(seq), want = decode(std::string(1, numeric[i]));
        EXPECT_EQ(d.used, 3u) << numeric[i];
        EXPECT_EQ(d.code, want.code) << numeric[i];
    }
}

// ESC [ 2 3 ~ and ESC [ 2 4 ~ are F11 and F12, or Shift-F1 and Shift-F2 where the
// terminal's shifted keys run on from F11, as its terminfo entry shows.
TEST(KeyDecode, ElevenAndTwelveByTerminfo) {
    // terminal, kf11, kf13, what ESC[23~ ESC[24~ ESC[25~ give
    struct { const char *term, *kf11, *kf13; uint16_t f11, f12, f13; } rows[] = {
        {"linux", "\x1b[23~", "\x1b[25~", 0x5400, 0x5500, 0x5600},
        {"rxvt", "\x1b[23~", "\x1b[25~", 0x5400, 0x5500, 0x5600},
        {"xterm", "\x1b[23~", "\x1b[1;2P", 0x8500, 0x8600, 0x5600},
        {"screen", "\x1b[23~", nullptr, 0x8500, 0x8600, 0x5600},
        {"no F-keys", nullptr, nullptr, 0x8500, 0x8600, 0x5600},
    };
    for (auto &r : rows) {
        // The setting stays in force for later decodes. Where kf13 is ESC [ 25 ~ the numbers run
        // straight on from kf11, so 23 and 24 are read as shifted keys; a kf13 of another form, or
        // none, leaves them as F11 and F12.
        keydecode_f11shifted(keyf11shifted(r.kf11, r.kf13));
        EXPECT_EQ(decode("\x1b[23~").code, r.f11) << r.term;
        EXPECT_EQ(decode("\x1b[24~").code, r.f12) << r.term;
        EXPECT_EQ(decode("\x1b[25~").code, r.f13) << r.term;
    }
    // Back to the unshifted reading, so that the rows' last setting cannot reach tests that run
    // later in this process.
    keydecode_f11shifted(0);
}

TEST(KeyDecode, LoneEscAndEscThenLetter) {
    EXPECT_EQ(decode("\x1b").used, 0u) << "an Esc alone waits for what may follow";
    decoded d = decode("\x1b", 1);
    EXPECT_EQ(d.used, 1u);
    EXPECT_EQ(d.code, 0x011B);
    d = decode("\x1bq");
    EXPECT_EQ(d.used, 2u);
    EXPECT_EQ(d.code, 0x1000) << "Esc then a letter is Alt with it";
    // Only the first byte is consumed; ESC [ A stays in the buffer to be decoded as Up by the next
    // call.
    d = decode("\x1b\x1b[A");
    EXPECT_EQ(d.used, 1u);
    EXPECT_EQ(d.code, 0x011B) << "Esc before a sequence is an Esc of its own";
    // The same two bytes without the timeout would be an unfinished sequence and give used 0.
    d = decode("\x1b[", 1);
    EXPECT_EQ(d.used, 2u);
    EXPECT_EQ(d.code, 0x1A00) << "Esc [ with nothing after it is Alt-[";
    d = decode("\x1bO", 1);
    EXPECT_EQ(d.code, 0x1800);
}

TEST(KeyDecode, SequenceSplitAcrossReads) {
    for (auto &k : namedkeys()) {
        // A one-byte key has no shorter piece to try.
        if (k.bytes.size() < 2) continue;
        for (size_t n = 1; n < k.bytes.size(); n++)
            EXPECT_EQ(decode(k.bytes.substr(0, n)).used, 0u) << k.notation << " cut after " << n;
    }
    // The first byte of a two-byte UTF-8 character waits in the same way.
    EXPECT_EQ(decode("\xc3").used, 0u);
    // the rest arrives: the whole sequence, and the byte after it stays for the next key
    decoded d = decode("\x1b[1;5Dx");
    // Six of the seven bytes: the x is left over.
    EXPECT_EQ(d.used, 6u);
    EXPECT_EQ(d.code, 0x7300);
}

// The whole sequence is consumed with code 0. If used were shorter, the tail would be decoded as
// typed characters; if it were 0, the reader would wait for more.
TEST(KeyDecode, UnknownSequencesAreNoKey) {
    for (const char *s : {"\x1b[99~", "\x1b[1;2A", "\x1b[?1;2c", "\x1bOz"}) {
        decoded d = decode(s);
        EXPECT_EQ(d.used, std::string(s).size()) << testing::PrintToString(std::string(s));
        EXPECT_EQ(d.code, 0) << testing::PrintToString(std::string(s));
    }
}

// ---- the services and the script's timing -------------------------------------------

struct Keys : vxmachine {
    // Returns void because ASSERT_EQ needs it. A failure leaves only this helper, and the calling
    // test runs on.
    static void script(const char *s) {
        char err[200];
        ASSERT_EQ(keys_script(s, err, sizeof err), 0) << err;
    }
};

// A key without <busy> is invisible to polls and flushes until a read waits for it, so a program
// that flushes before its prompt does not lose scripted answers.
TEST_F(Keys, ScriptedKeysComeOnlyAtAKeyWait) {
    script("ab");
    EXPECT_EQ(dos_kbhit(), 0) << "the poll does not see a key typed after the prompt";
    dos_flushkeys();
    EXPECT_EQ(bios_getkey(), 0x1E61) << "the flush keeps it";
    EXPECT_EQ(dos_kbhit(), 0);
    EXPECT_EQ(bios_getkey(), 0x3062);
}

TEST_F(Keys, BusyKeyIsSeenByThePollAndFlushed) {
    // <busy> marks just the key after it: b, d and e count as typed ahead, a and c do not. Each
    // becomes visible once the keys before it are gone.
    script("a<busy>bc<busy>d<busy>e");
    EXPECT_EQ(dos_kbhit(), 0);
    EXPECT_EQ(dos_getch(), 'a');
    EXPECT_EQ(dos_kbhit(), 1) << "b was typed while the program worked";
    EXPECT_EQ(dos_kbhit(), 1) << "polling does not take it";
    dos_flushkeys();
    EXPECT_EQ(dos_kbhit(), 0);
    EXPECT_EQ(dos_getch(), 'c') << "the flush took b only";
    EXPECT_EQ(dos_kbhit(), 1);
    EXPECT_EQ(dos_getch(), 'd') << "a busy key that is read is an ordinary key";
    // Only e is left, and being a busy key it goes with the flush below.
    EXPECT_EQ(kbd_scriptleft(), 1);
    dos_flushkeys();
    EXPECT_EQ(kbd_scriptleft(), 0);
}

TEST_F(Keys, ExtendedKeysComeInTwoReads) {
    // A code with a zero low byte is read as 0 and then its scan code: F1 is 3B00, so 0 and 3B.
    // Shift-Left is 4B34, whose low byte is not zero, so a single read gives '4'.
    script("<F1>a<A-d><S-Left>");
    EXPECT_EQ(dos_getch(), 0);
    EXPECT_EQ(dos_kbhit(), 1) << "the scan code is waiting";
    EXPECT_EQ(dos_getch(), 0x3B);
    EXPECT_EQ(dos_getch(), 'a');
    EXPECT_EQ(dos_getch(), 0);
    EXPECT_EQ(dos_getch(), 0x20);
    EXPECT_EQ(dos_getch(), '4') << "Shift-Left is Shift with keypad 4";
}

TEST_F(Keys, CtrlCIsAKeyForTheBios) {
    script("<C-c>");
    EXPECT_EQ(bios_getkey(), KEY_CTRLC);
}

TEST_F(Keys, CtrlCAtADosReadEndsTheProgram) {
    // The statement runs in a child process. The first read takes x and the second meets Ctrl-C;
    // exit code 0 would show that both reads had returned.
    EXPECT_EXIT({ script("x<C-c>y"); dos_getch(); dos_getch(); std::exit(0); },
                ::testing::ExitedWithCode(130), "");
}

TEST_F(Keys, EndOfInputCompletesTheLogThenExits4) {
    // not in a test directory: the child's exit removes those
    std::string log = "/tmp/vxkeys-" + std::to_string(getpid()) + ".log";
    // The script holds one key, so the second bios_getkey finds the input ended and exits with 4.
    EXPECT_EXIT(
        {
            char err[200];
            slog_open(log.c_str(), err, sizeof err);
            script("k");
            bios_getkey();
            for (char c : std::string("waiting")) bios_teletype((uint8_t)c);
            bios_getkey();
        },
        ::testing::ExitedWithCode(4), "^vorbix: input ended\n$");
    // No line end was ever written by the child's teletype calls; the exit finishes the open row
    // in the log.
    EXPECT_EQ(vxreadfile(log), "waiting\n");
    std::remove(log.c_str());
}

TEST_F(Keys, StartTakesKeysAndKeysFiles) {
    std::string dir = vxtempdir();
    vxwritefile(dir + "/keys", "ab\n<Enter>\n\n<F2>\n");
    hostopts o;
    o.headless = 1;
    o.keys = "x";
    // The options hold a bare pointer, so each path string has to outlive the bios_start call that
    // uses it.
    std::string kf = dir + "/keys";
    o.keysfile = kf.c_str();
    char err[256];
    ASSERT_EQ(bios_start(&o, err, sizeof err), 0) << err;
    // The keys option comes first (x), then the file's a, b, Enter and F2; the file's line ends
    // add no keys.
    for (uint16_t want : {0x2D78, 0x1E61, 0x3062, 0x1C0D, 0x3C00}) EXPECT_EQ(bios_getkey(), want);

    std::string missing = dir + "/none";
    o.keysfile = missing.c_str();
    EXPECT_EQ(bios_start(&o, err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("--keys-file " + missing), std::string::npos) << err;
    // The explicit length of 5 keeps the NUL and what follows it; without it the string would stop
    // after ab.
    vxwritefile(dir + "/nul", std::string("ab\0cd", 5));
    std::string nul = dir + "/nul";
    o.keysfile = nul.c_str();
    EXPECT_EQ(bios_start(&o, err, sizeof err), 1) << "a NUL is refused, not the end of the keys";
    EXPECT_NE(std::string(err).find("control character 0x00"), std::string::npos) << err;
    // With the file cleared, the error can only come from the keys option.
    o.keysfile = nullptr;
    o.keys = "a<Bogus>";
    EXPECT_EQ(bios_start(&o, err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("unknown key <Bogus>"), std::string::npos) << err;
    bios_stop();
}

}  // namespace
