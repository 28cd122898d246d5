// The transfers in process: the option filter, putting the buffer with and without the
// filters, inserting files, the shared failure and its messages, file sizes, putting
// runs of sectors, a full disk and a key that stops a transfer.
#include "fixture.h"
#include "index/filesize.h"
#include "platform/dos.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>

using namespace ftest;

namespace {

// Gives the path as the host sees it. The commands under test are typed the other form, with ~
// standing for the same directory, so both name one file.
std::string hostfile(const std::string &name) { return tmp() + "/" + name; }

// Any failure of stat counts as absent, a missing parent directory included. The rows that put
// into nodir rely on that.
bool hostexists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Takes the group as a std::string, so a group holding a zero byte is repeated whole. A count of 0
// gives an empty string.
std::string repeat(const std::string &group, size_t n)
{
    std::string s;
    for (size_t k = 0; k < n; k++) s += group;
    return s;
}

// ---- optfilter ---------------------------------------------------------------------------
TEST_F(Buf, OptionFilterRows)
{
    // The flags come in the order strip, mask, convert, the same as the parameters of optfilter.
    // The put table further down lists mask before strip, so rows can't be copied from one to the
    // other.
    struct {
        const char *what;
        int strip, mask, convert;
        // Built with an explicit length where the input holds a zero byte, as a plain literal
        // would end there. A literal is split after a hex escape when the next letter is a hex
        // digit: \xFF followed directly by B would be read as one longer escape.
        std::string in;
        // Room is max minus len. With 10 and 5, the first 0x01 is spelled <01> and brings the fill
        // to 9. One byte of room is left, so the second 0x01 goes in raw, the fill reaches 10 and
        // the result is -1.
        uint16_t max, len;      // capacity and fill before
        std::string added;
        // 1 means there is still room afterwards, -1 that the buffer is full. Full is reported
        // even if no input was lost: three bytes into a capacity of three give -1.
        int result;
    } rows[] = {
        {"all off keeps every byte", 0, 0, 0, std::string("A\x01\xC1\x00\x7F", 5), 100, 0,
         std::string("A\x01\xC1\x00\x7F", 5), 1},
        {"printable and white space pass strip", 1, 0, 0, " ~\t\n\v\f\r", 100, 0,
         " ~\t\n\v\f\r", 1},
        {"strip drops the rest", 1, 1, 1, std::string("A\x01\x08\x0E\x1F\x7F\x80\xFF" "B", 9),
         100, 0, "AB", 1},
        {"mask clears the high bit of 0x80 and above", 0, 1, 0, "\xC1\x81\xFF", 100, 0,
         "A\x01\x7F", 1},
        {"mask alone keeps a control byte", 0, 1, 0, "\x01", 100, 0, "\x01", 1},
        {"convert spells the byte in lower case", 0, 0, 1, std::string("\x00\x1A\xFF\x7F", 4),
         100, 0, "<00><1a><ff><7f>", 1},
        {"mask and convert: control bytes spelled, high bytes masked", 0, 1, 1, "\x01\xC1", 100,
         0, "<01>A", 1},
        {"convert needs more than four bytes of room", 0, 0, 1, "\x01\x01", 10, 5,
         "<01>\x01", -1},
        {"exactly four bytes of room: the byte goes in as it is", 0, 0, 1, "\x01", 10, 6, "\x01",
         1},
        {"the filter stops at the capacity", 0, 0, 0, "ABC", 4, 2, "AB", -1},
        {"filling the buffer exactly is full", 0, 0, 0, "ABC", 3, 0, "ABC", -1},
        {"dropped bytes take no room", 1, 0, 0, "\x01\x01\x01" "A", 2, 1, "A", -1},
        {"a full buffer takes nothing", 0, 0, 0, "A", 4, 4, "", -1},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        // The framework has already run SetUp once before the body, so the row tears that down
        // first and then sets up afresh. The last row's SetUp is paired with the framework's own
        // TearDown.
        TearDown();
        SetUp();
        start(r.max, r.len);
        int got = optfilter(r.strip, r.mask, r.convert, (const uint8_t *)r.in.data(),
                            (uint16_t)r.in.size());
        EXPECT_EQ(got, r.result);
        // Compares just what this call added, from the old fill up to the new one. Bytes that were
        // dropped or did not fit show up as a shorter string.
        EXPECT_EQ(bufbytes(r.len, (uint16_t)(filebuflen - r.len)), r.added);
    }
}

// ---- putfile and the p commands ----------------------------------------------------------
const std::string mixed = std::string("A\x01\xC1\x1A\r\n\x00\xFF" "z", 9);

TEST_F(Buf, PutFilterRows)
{
    // The fields follow the parameter order of putfile: options, mask, strip, convert.
    struct {
        const char *what;
        // With options 0 the other three are ignored, which the first row shows by setting them
        // all. With options 1, strip wins over mask and mask over convert: 0xC1 becomes 0x41, an
        // A, while 0x01 stays raw although convert is on. The insert filter differs, as there mask
        // and convert work together. With all three off a put drops the non-printable bytes, where
        // optfilter keeps them.
        int options, mask, strip, convert;
        std::string file;
    } rows[] = {
        {"without options byte for byte", 0, 1, 1, 1, mixed},
        {"strip wins over mask and convert", 1, 1, 1, 1, "A\r\nz"},
        {"mask: 0xC1 is A, 0x01 stays", 1, 1, 0, 1, std::string("A\x01" "A\x1A\r\n\x00\x7F" "z", 9)},
        {"convert: 0x1A is <1a>", 1, 0, 0, 1, "A<01><c1><1a>\r\n<00><ff>z"},
        {"all three off drop the non-printable", 1, 0, 0, 0, "A\r\nz"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG);
        fill(mixed);
        std::string path = hostfile("put.bin");
        EXPECT_EQ(putfile(path.c_str(), r.options, r.mask, r.strip, r.convert), 1);
        EXPECT_EQ(readall(path), r.file);
        EXPECT_EQ(filebuflen, mixed.size()) << "putting does not empty the buffer";
        // The put writes through xfer.stream, so a null pointer afterwards shows that the stream
        // was given up.
        EXPECT_EQ(xfer.stream, nullptr);
        // -1 is the code that stands for no error recorded.
        EXPECT_EQ(lasterr.code, -1);
    }
}

// The p and Ctrl-P commands from the name to the file, on host paths and a folder drive.
TEST_F(Buf, PutCommandRows)
{
    std::string folder = tmp() + "/fold";
    vxsh("mkdir -p " + folder);
    // One row is one dialogue: the command key, the name, then the answers to whatever is asked.
    // The order of the letters in answers must match the order of the questions.
    struct {
        const char *what;
        uint16_t key;
        int verify;
        const char *before;     // the file's bytes before, or null for none
        const char *name;       // typed (~: the temporary directory)
        const char *answers;
        std::string after;      // "" with gone: no file
        // Needed because an empty string in after could also mean a file of no bytes.
        bool gone;
        const char *words;
        int errcode;
    } rows[] = {
        {"^P puts the buffer byte for byte", 0x10, 0, nullptr, "~/p1.bin", "", mixed, false,
         " file: ~/p1.bin putting", -1},
        {"p puts through the filters", 'p', 0, nullptr, "~/p2.txt", "", "A\r\nz", false,
         nullptr, -1},
        {"verify asks first; no puts nothing", 0x10, 1, nullptr, "~/p3.bin", "n", "", true,
         " put file w/o options? No ", -1},
        {"verify asks first; yes puts", 'p', 1, nullptr, "~/p4.bin", "y", "A\r\nz", false,
         " put file w/options? ", -1},
        {"an existing file kept on no", 0x10, 0, "old", "~/p5.bin", "n", "old", false,
         " exists, overwrite? No ", -1},
        {"an existing file replaced on yes", 0x10, 0, "old", "~/p6.bin", "y", mixed, false,
         " exists, overwrite? ", -1},
        {"an empty name puts nothing", 0x10, 0, nullptr, "", "", "", true, " file: ", -1},
        {"Esc puts nothing", 0x10, 0, nullptr, "<Esc>", "", "", true, " file: ", -1},
        {"a missing directory is an error of putfile", 0x10, 0, nullptr, "~/nodir/p7.bin", "",
         "", true, nullptr, 3},
        {"onto a folder drive", 0x10, 0, nullptr, "C:\\P8.BIN", "", mixed, false, nullptr, -1},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG);
        mountfolder('C', folder);
        settings[ST_VERIFY].value = (int16_t)r.verify;
        fill(mixed);
        const char *name = r.name;
        // Works out where the typed name ends up on the host. A name on drive C lands in the
        // mounted folder, the others go through typedhost.
        std::string host = name[0] == 'C' ? folder + "/P8.BIN" : typedhost(name);
        // Typed text such as Esc names no file. The path "none" is one that no row creates, so the
        // check for absence still has something to look at.
        if (host.empty()) host = hostfile("none");
        // Must be there before the command runs, as it is the existing file that brings up the
        // overwrite question.
        if (r.before) vxwritefile(host, r.before);
        // Enter is added to end the name, except where the text starts with a key in angle
        // brackets: Esc closes the prompt by itself, and an extra Enter would go to whatever reads
        // keys next.
        command(r.key, (std::string(name) + (name[0] != '<' ? "<Enter>" : "") +
                        r.answers).c_str());
        if (r.gone) {
            EXPECT_FALSE(hostexists(host) && name[0]) << host;
        } else {
            EXPECT_EQ(readall(host), r.after);
        }
        if (r.words) {
            EXPECT_NE(out.find(r.words), std::string::npos) << out;
        }
        EXPECT_EQ(lasterr.code, r.errcode);
        // A single row expects an error, the one with the missing directory, so the texts checked
        // here are fixed to that case.
        if (r.errcode != -1) {
            EXPECT_STREQ(lasterr.label, "fileio");
            EXPECT_STREQ(lasterr.name, "putfile");
            EXPECT_STREQ(lasterr.message, "Path not found");
        }
    }
}

// No keys are supplied. The empty output shows that both commands return before they print the
// file prompt.
TEST_F(Buf, PutOnAnEmptyBufferDoesNothing)
{
    start(BIG);
    command(0x10);
    command('p');
    EXPECT_EQ(out, "");
}

// A file that cannot be deleted for the overwrite is reported, not passed over in silence.
TEST_F(Buf, PutOverAReadOnlyFileIsReported)
{
    std::string folder = tmp() + "/ro";
    vxsh("mkdir -p " + folder);
    vxwritefile(folder + "/RO.BIN", "keep");
    // Whether a host file can be removed depends on its directory, not on its own mode, so 0444
    // alone would not stop a plain unlink. The test needs the folder drive to treat the file as
    // read-only and refuse with code 5.
    chmod((folder + "/RO.BIN").c_str(), 0444);
    start(BIG);
    mountfolder('C', folder);
    settings[ST_VERIFY].value = 0;
    fill(mixed);
    // The y agrees to the overwrite, so the refusal comes from the attempt itself and not from the
    // answer.
    command(0x10, "C:\\RO.BIN<Enter>y");
    EXPECT_EQ(readall(folder + "/RO.BIN"), "keep");
    EXPECT_EQ(lasterr.code, 5);
    EXPECT_STREQ(lasterr.label, "fileio");
    EXPECT_STREQ(lasterr.name, "putfile");
}

// ---- getfile and the i commands ----------------------------------------------------------
const std::string group = std::string("A\x01\xC1\t");

TEST_F(Buf, InsertFilterRows)
{
    // 300 groups of four bytes make a file of 1200 bytes. With mask and convert each group grows
    // to seven, A<01>A and a tab, so 2100 bytes are expected in the buffer.
    vxwritefile(hostfile("in.bin"), repeat(group, 300));
    // With all three settings off an insert keeps 0x01, unlike a put with options, which drops it.
    // The Tab row turns all three on to show that they have no effect there.
    struct {
        const char *what;
        uint16_t key;
        int strip, mask, convert;
        std::string got;        // per group of the file
    } rows[] = {
        {"i with mask and convert", 'i', 0, 1, 1, "A<01>A\t"},
        {"i with all three off keeps 0x01", 'i', 0, 0, 0, group},
        {"i with the defaults strips", 'i', 1, 1, 1, "A\t"},
        {"i with mask alone", 'i', 0, 1, 0, std::string("A\x01" "A\t")},
        {"Tab never filters", 0x09, 1, 1, 1, group},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG);
        // The i command takes its filters from the settings, so they have to be in place before
        // the key is sent.
        settings[ST_STRIP].value = (int16_t)r.strip;
        settings[ST_MASK].value = (int16_t)r.mask;
        settings[ST_CONVERT].value = (int16_t)r.convert;
        command(r.key, (typedname("in.bin") + "<Enter>").c_str());
        EXPECT_EQ(bufbytes(0, filebuflen), repeat(r.got, 300));
        EXPECT_EQ(lasterr.code, -1);
        // -1 marks that no file is open, so the insert must leave it behind on success as well.
        EXPECT_EQ(xfer.handle, -1);
    }
}

TEST_F(Buf, InsertedFileLargerThanTheRoomStopsAtTheCapacity)
{
    std::string big = repeat("0123456789", 300);
    vxwritefile(hostfile("big.txt"), big);
    struct {
        const char *what;
        int verify;
        const char *typed;
        const char *words;
    } rows[] = {
        {"display on", 0, "<Enter>", " file: ~/big.txt inserting"},
        {"verify on", 1, "<Enter>y", " insert file w/o options? "},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        // Capacity 5120 with 4120 bytes already in leaves room for 1000. The file has 3000, so its
        // first 1000 go in and the rest is left out.
        start(5120, 4120);
        settings[ST_VERIFY].value = (int16_t)r.verify;
        command(0x09, (typedname("big.txt") + r.typed).c_str());
        EXPECT_EQ(filebuflen, 5120);
        EXPECT_EQ(bufbytes(4120, 1000), big.substr(0, 1000));
        EXPECT_EQ(xfer.handle, -1) << "the file is closed";
        EXPECT_NE(out.find(r.words), std::string::npos) << out;
        // Without verify the message is set off by a space from the word "inserting" before it.
        // After a yes to the question that space is not demanded.
        std::string full = r.verify ? "buffer full " : " buffer full ";
        EXPECT_EQ(out.substr(out.size() - full.size()), full) << out;
        // Running out of room is an ordinary outcome: it is told on the screen but not recorded as
        // an error.
        EXPECT_EQ(lasterr.code, -1);
    }
}

TEST_F(Buf, InsertResults)
{
    vxwritefile(hostfile("empty"), "");
    vxwritefile(hostfile("ten"), "0123456789");
    struct {
        const char *what;
        const char *name;
        uint16_t max, len;
        // 1 means the whole file went in with room to spare, -2 that the buffer is now full, -1
        // that the transfer failed. A file of ten bytes into a capacity of ten gives -2 though
        // nothing was cut off.
        int result;
        uint16_t wantlen;
        // A missing file and a missing directory are told apart, by code 2 and code 3.
        int errcode;
        const char *message;
    } rows[] = {
        {"an empty file adds nothing", "empty", 100, 0, 1, 0, -1, nullptr},
        {"a file that just fits fills the buffer", "ten", 10, 0, -2, 10, -1, nullptr},
        {"a file with room to spare", "ten", 100, 0, 1, 10, -1, nullptr},
        {"a missing file is an error of getfile", "missing", 100, 0, -1, 0, 2,
         "No such file or directory"},
        {"a missing directory", "nodir/x", 100, 0, -1, 0, 3, "Path not found"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(r.max, r.len);
        EXPECT_EQ(getfile(hostfile(r.name).c_str(), 0, 0, 0, 0), r.result);
        EXPECT_EQ(filebuflen, r.wantlen);
        EXPECT_EQ(lasterr.code, r.errcode);
        if (r.message) {
            EXPECT_STREQ(lasterr.label, "fileio");
            EXPECT_STREQ(lasterr.name, "getfile");
            EXPECT_STREQ(lasterr.message, r.message);
        }
        EXPECT_EQ(xfer.handle, -1);
    }
}

// As with a put from an empty buffer, the commands return before prompting, so no keys are needed
// and nothing is printed.
TEST_F(Buf, InsertIntoAFullBufferDoesNothing)
{
    start(5120, 5120);
    command('i');
    command(0x09);
    EXPECT_EQ(out, "");
}

// ---- fileio and filesize -----------------------------------------------------------------
TEST_F(Buf, FailureMessages)
{
    struct {
        int err;
        const char *message;
        // Codes without a text of their own get the general message, with the number in
        // hexadecimal as the detail: 39 is 2 times 16 plus 7, so 27h.
        const char *detail;     // null: none
    } rows[] = {
        {2, "No such file or directory", nullptr},
        {5, "Permission denied", nullptr},
        {15, "Invalid drive", nullptr},
        {16, "DOS error code: ", "10h"},
        {18, "DOS error code: ", "12h"},
        {19, "Disk is write-protected", nullptr},
        {21, "Drive not ready", nullptr},
        {31, "General failure", nullptr},
        {32, "DOS error code: ", "20h"},
        {39, "DOS error code: ", "27h"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.err);
        // This loop does not set up the fixture again, so the error of the row before has to be
        // cleared by hand.
        noerror();
        rt_errno = r.err;
        EXPECT_EQ(fileio("putsects"), -1);
        EXPECT_EQ(lasterr.code, r.err);
        EXPECT_STREQ(lasterr.label, "fileio");
        EXPECT_STREQ(lasterr.name, "putsects");
        EXPECT_STREQ(lasterr.message, r.message);
        // The flag is checked apart from the text, so a detail left over from an earlier row would
        // be noticed on a row that has none.
        EXPECT_EQ(lasterr.hasdetail, r.detail != nullptr);
        if (r.detail) {
            EXPECT_STREQ(lasterr.detail, r.detail);
        }
    }
}

// Without an error number the extended error of the failed DOS call tells.
TEST_F(Buf, FailureFallsBackOnTheExtendedError)
{
    start(BIG);
    int h = -1;
    // The call has to fail, as it is this failure that leaves the extended error behind for fileio
    // to find.
    ASSERT_NE(dos_open(hostfile("nodir/x").c_str(), OPEN_READ, &h), 0);
    // Cleared after the failed open, since a number still standing here would be used instead of
    // the extended error.
    rt_errno = 0;
    fileio("getfile");
    EXPECT_EQ(lasterr.code, 3);
    EXPECT_STREQ(lasterr.message, "Path not found");
}

TEST_F(Buf, FailureClosesTheOpenFile)
{
    start(BIG);
    vxwritefile(hostfile("open.bin"), "x");
    ASSERT_EQ(dos_open(hostfile("open.bin").c_str(), OPEN_READ, &xfer.handle), 0);
    // Kept aside because fileio resets xfer.handle to -1. Closing the old number a second time
    // must then fail, which proves that the file was really closed and not just forgotten.
    int h = xfer.handle;
    rt_errno = 6;
    fileio("getfile");
    EXPECT_EQ(xfer.handle, -1);
    EXPECT_NE(dos_close(h), 0) << "already closed";
}

TEST_F(Buf, FileSizes)
{
    vxwritefile(hostfile("s0"), "");
    vxwritefile(hostfile("s3000"), std::string(3000, 'x'));
    start(BIG);
    // A missing file gives -1, so callers can tell it from an empty one, which gives 0.
    EXPECT_EQ(filesize(hostfile("missing").c_str()), -1);
    EXPECT_EQ(filesize(hostfile("s0").c_str()), 0);
    EXPECT_EQ(filesize(hostfile("s3000").c_str()), 3000);
}

// ---- putsects and P ----------------------------------------------------------------------
TEST_F(Buf, PutSectorsRows)
{
    struct {
        const char *what;
        const char *opts;       // drive options
        int verify;
        const char *typed;      // ~: the temporary directory
        bool written;
        uint32_t first;
        // These are the sectors whose bytes the file should hold, not the ones asked for. When
        // sector 42 can't be read, the buffer still holds 41 and is written again, so asking for
        // 41 to 43 gives 41, 41, 43. The error of the read, code 4, stays recorded although the
        // file is complete in length.
        std::vector<uint32_t> sectors;  // the file's sectors, in order
        int errcode;
        const char *has;
    } rows[] = {
        {"P 0 3 writes sectors 0, 1 and 2", "", 0, "0<Enter>3<Enter>~/s1<Enter>", true, 0,
         {0, 1, 2}, -1, " put from 0 number 3 file: "},
        {"Esc in the first field keeps the current sector", "", 0, "<Esc>2<Enter>~/s2<Enter>",
         true, 50, {50, 51}, -1, nullptr},
        {"P up to the last sector", "", 0, "2877<Enter>3<Enter>~/s3<Enter>", true, 2877,
         {2877, 2878, 2879}, -1, nullptr},
        {"P past the end does nothing", "", 0, "2878<Enter>3<Enter>", false, 0, {}, -1, nullptr},
        {"P 0 0 makes an empty file", "", 0, "0<Enter>0<Enter>~/s4<Enter>", true, 0, {}, -1,
         nullptr},
        {"Enter alone in the count gives up", "", 0, "0<Enter><Enter>", false, 0, {}, -1,
         nullptr},
        {"an empty name gives up", "", 0, "0<Enter>1<Enter><Enter>", false, 0, {}, -1, nullptr},
        {"verify asks put file; no", "", 1, "0<Enter>1<Enter>~/s5<Enter>n", false, 0, {}, -1,
         " put file? No"},
        {"verify asks put file; yes", "", 1, "0<Enter>1<Enter>~/s6<Enter>y", true, 0, {0}, -1,
         " put file? "},
        {"a failing read goes on with the buffer", "bad=42", 0, "41<Enter>3<Enter>~/s7<Enter>",
         true, 41, {41, 41, 43}, 4, nullptr},
        {"a missing directory is an error of putsects", "", 0,
         "41<Enter>3<Enter>~/nodir/s8<Enter>", false, 0, {}, 3, nullptr},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG, 0, r.opts);
        settings[ST_VERIFY].value = (int16_t)r.verify;
        // Gives every row a known position, away from the sectors typed in. It is also the start
        // that Esc in the first field keeps.
        go(50);
        std::string name = typedhost(r.typed);
        command('P', r.typed);
        if (r.written) {
            std::string want;
            for (uint32_t s : r.sectors) want += imagebytes(s, 0, SECSIZE);
            EXPECT_EQ(readall(name), want);
        } else if (!name.empty()) {
            EXPECT_FALSE(hostexists(name));
        }
        // P reads its sectors through the same buffer as the display, so both the sector number
        // and the contents must be back at 50, after a failure too.
        EXPECT_EQ(sector, 50u) << "the position is the one before";
        EXPECT_EQ(std::string((char *)secbuf, SECSIZE), imagebytes(50, 0, SECSIZE));
        EXPECT_EQ(lasterr.code, r.errcode);
        if (r.errcode == 3) {
            EXPECT_STREQ(lasterr.label, "fileio");
            EXPECT_STREQ(lasterr.name, "putsects");
        }
        if (r.has) {
            EXPECT_NE(out.find(r.has), std::string::npos) << out;
        }
        EXPECT_EQ(xfer.handle, -1);
    }
}

TEST_F(Buf, PutSectorsOverAnExistingFile)
{
    // The same dialogue is run twice, with n and then y as the last key. Sector 50 is put over a
    // file holding "old", so the contents tell which answer was followed.
    for (int yes = 0; yes < 2; yes++) {
        TearDown();
        SetUp();
        start(BIG);
        go(50);
        std::string name = hostfile("ex.bin");
        vxwritefile(name, "old");
        command('P', ("50<Enter>1<Enter>" + typedname("ex.bin") + "<Enter>" + (yes ? "y" : "n"))
                         .c_str());
        EXPECT_EQ(readall(name), yes ? imagebytes(50, 0, SECSIZE) : "old");
        EXPECT_NE(out.find(" exists, overwrite? "), std::string::npos) << out;
    }
}

// ---- a full disk -------------------------------------------------------------------------
// A host file limited in size stands for a full disk: the write comes back short.
struct fsizelimit {
    // Lowers the limit for as long as the object lives. The limit holds for the whole process, so
    // any other file written meanwhile is bound by it too.
    rlimit old{};
    void (*oldsig)(int);
    explicit fsizelimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process when a write goes past the limit. Ignored, it lets
        // the write return with an error that the code under test can handle.
        oldsig = signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit is lowered. The hard one stays as it was, since an ordinary process
        // could not raise it again afterwards.
        rlimit l = {bytes, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~fsizelimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldsig);
    }
};

TEST_F(Buf, AFullDiskIsReported)
{
    struct {
        const char *what;
        uint16_t key;
        // Each row tries to write more than the 4096 bytes allowed: 5000, 4608, and for P ten
        // sectors of 512, or 5120. P takes its data from the drive, so its buffer can be empty.
        uint16_t len;           // bytes in the buffer
    } rows[] = {
        {"^P, the last block short at the close", 0x10, 5000},
        {"^P, a whole block refused before the close", 0x10, 4608},
        {"P, a sector refused", 'P', 0},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG, r.len);
        go(50);
        std::string name = hostfile("full.bin");
        // A file of this name would bring up the overwrite question, for which the keys below hold
        // no answer.
        unlink(name.c_str());
        {
            // The inner block ends the limit before the results are checked, so the checks run
            // under normal conditions.
            fsizelimit limit(4096);
            if (r.key == 'P')
                command('P', ("41<Enter>10<Enter>" + typedname("full.bin") + "<Enter>").c_str());
            else
                command(r.key, (typedname("full.bin") + "<Enter>").c_str());
        }
        EXPECT_EQ(lasterr.code, 39);
        EXPECT_STREQ(lasterr.label, "fileio");
        EXPECT_STREQ(lasterr.name, r.key == 'P' ? "putsects" : "putfile");
        EXPECT_STREQ(lasterr.message, "DOS error code: ");
        EXPECT_STREQ(lasterr.detail, "27h");
        // What fitted stays on the disk: the file is cut at the limit, not removed.
        EXPECT_EQ(readall(name).size(), 4096u);
        EXPECT_EQ(sector, 50u);
        EXPECT_EQ(xfer.handle, -1);
        EXPECT_EQ(xfer.stream, nullptr);
    }
}

// ---- a key stops a transfer --------------------------------------------------------------
TEST_F(Buf, AKeyStopsATransferQuietly)
{
    vxwritefile(hostfile("k.txt"), "0123456789");
    // The file is created before the key is noticed but no data follows, hence an existing file
    // with nothing in it. The buffer keeps its 100 bytes in all three rows, and stopping is not
    // recorded as an error.
    struct {
        const char *what;
        uint16_t key;
        const char *typed;      // ~: the temporary directory; <busy>x waits during the work
        const char *file;       // what the put leaves
        uint16_t wantlen;
    } rows[] = {
        {"^P leaves an empty file", 0x10, "~/kp<Enter><busy>x", "", 100},
        {"P leaves an empty file", 'P', "41<Enter>3<Enter>~/ks<Enter><busy>x", "", 100},
        {"Tab takes nothing", 0x09, "~/k.txt<Enter><busy>x", nullptr, 100},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG, 100);
        go(50);
        command(r.key, r.typed);
        // Null for the insert, which writes no file.
        if (r.file) {
            EXPECT_EQ(readall(typedhost(r.typed)), r.file);
        }
        EXPECT_EQ(filebuflen, r.wantlen);
        EXPECT_EQ(lasterr.code, -1);
        EXPECT_EQ(sector, 50u);
    }
}

} // namespace

// A put that would write onto the drive being examined asks first: no leaves the image
// as it was, yes writes the file (and the file system stays sound); a put elsewhere is
// not asked about.
TEST_F(Buf, PutOntoTheExaminedDriveAsksFirst)
{
    struct {
        const char *what;
        uint16_t key;
        const char *keys;
        // asked is whether the question about the examined drive appears, written whether the
        // image may change. A name without a drive letter counts as being on that drive, as the
        // first row shows.
        bool asked, written;
    } rows[] = {
        {"p, no", 'p', "X.BIN<Enter>n", true, false},
        {"Ctrl-P with the letter, yes", 0x10, "A:\\X.BIN<Enter>y", true, true},
        {"P, no", 'P', "0<Enter>2<Enter>X.BIN<Enter>n", true, false},
        {"P, yes", 'P', "0<Enter>2<Enter>X.BIN<Enter>y", true, true},
        {"a host path is not asked about", 0x10, "~/x.bin<Enter>", false, false},
        // the image itself by its host path: refused, the image kept
        {"the image's own host path", 0x10, "~/onto.img<Enter>y", false, false},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        std::string img = tmp() + "/onto.img";
        // The image is made anew for each row, as the row before may have written to it. The old
        // one is removed first because mkfs.fat -C will not create over an existing file. GONE.TXT
        // is copied in and deleted again, so the root starts with no live file.
        ASSERT_EQ(vxsh("rm -f '" + img + "' && mkfs.fat -C '" + img + "' 1440 >/dev/null && echo gone > '" +
                       tmp() + "/g' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + img + "' '" + tmp() +
                       "/g' ::GONE.TXT && MTOOLS_SKIP_CHECK=1 mdel -i '" + img + "' ::GONE.TXT"), 0);
        // Taken before the session opens the image, so any byte changed by the command shows in
        // the comparison.
        std::string before = readall(img);
        start(BIG, 0, "", img);
        fill(mixed);
        command(r.key, r.keys);
        EXPECT_EQ(out.find(" onto the drive being examined? ") != std::string::npos, r.asked) << out;
        // A search from position 0 that must match at 0 is a test for the prefix. It picks the row
        // that names the image itself, where the put fails with code 5.
        if (std::string(r.keys).rfind("~/onto", 0) == 0) {
            EXPECT_EQ(lasterr.code, 5) << out;
        }
        // Resetting the disk writes out what DOS still has in its buffers, so it must come before
        // the image is read from the host.
        dos_reset();
        if (r.written) {
            EXPECT_NE(readall(img), before);
            // With -n the check repairs nothing, so its exit status speaks for the image just as
            // the put left it.
            EXPECT_EQ(vxsh("fsck.fat -n '" + img + "' >/dev/null"), 0);
            // The one earlier file was deleted, so a listing that is not empty means the new file
            // has its directory entry.
            EXPECT_NE(vxshout("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + img + "' ::"), "");
        } else {
            EXPECT_EQ(readall(img), before);
        }
    }
}
