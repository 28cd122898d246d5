// The write journal and its undo on image drives: every sector write journaled before it
// goes out and put back newest first, the ends a session can have (killed in the middle
// of a file write, between a record and its write, in the middle of a record), the
// refusals of the undo, and a journal that cannot be written stopping the write.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/media/journal.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const unsigned SEC = 512;

struct undone {
    int rc;
    std::string out, err;
};

undone undo(const std::string &journal) {
    undone u;
    char *ob = nullptr, *eb = nullptr;
    size_t on = 0, en = 0;
    FILE *o = open_memstream(&ob, &on), *e = open_memstream(&eb, &en);
    u.rc = host_undo(journal.c_str(), o, e);
    fclose(o);
    fclose(e);
    u.out.assign(ob, on);
    u.err.assign(eb, en);
    free(ob);
    free(eb);
    return u;
}

std::string fill(char c) { return std::string(SEC, c); }

struct JournalTest : cleandos {
    std::string img, journal, before;
    void SetUp() override {
        cleandos::SetUp();
        img = mkfat(dir, "a.img", 1474560, "");
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " /etc/hostname ::HOST.TXT"), 0);
        journal = dir + "/j.vxj";
        before = readall(img);
        mount();
    }
    void TearDown() override {
        journal_reset();
        cleandos::TearDown();
    }
    void mount(const char *opts = "") {
        dos_reset();
        ASSERT_EQ(drive_mount('A', img.c_str(), opts, err, sizeof err), 0) << err;
        journal_use(journal.c_str());
    }
    // The session ends (the journal is closed as by the end of the program).
    void end() {
        journal_reset();
        dos_reset();
    }
    int write(uint32_t lba, const std::string &data) {
        return drv_write(0, lba, (uint32_t)(data.size() / SEC), data.data());
    }
    std::string sector(uint32_t lba) { return readbytes(img, (uint64_t)lba * SEC, SEC); }
};

TEST_F(JournalTest, UndoPutsEverySectorBackNewestFirst) {
    ASSERT_EQ(write(19, fill('a')), 0);
    ASSERT_EQ(write(20, fill('b')), 0);
    ASSERT_EQ(write(19, fill('c')), 0);                 // the same sector again
    ASSERT_EQ(write(30, fill('d') + fill('e') + fill('f')), 0);
    ASSERT_EQ(drv_put(0, 40, 1, fill('g').data()), 0);   // the file system's unflushed put
    ASSERT_EQ(drv_sync(0), 0);
    end();
    ASSERT_NE(readall(img), before);

    undone u = undo(journal);
    EXPECT_EQ(u.rc, 0) << u.err;
    EXPECT_TRUE(readall(img) == before) << "the image is not as it was";
    std::vector<std::string> lines = vxlines(u.out);
    std::vector<std::string> want = {"image\tsector\toffset\tresult"};
    // One line a sector, by its newest write: sector 19 gets its first old bytes at once.
    for (uint32_t s : {40u, 32u, 31u, 30u, 19u, 20u})
        want.push_back(img + "\t" + std::to_string(s) + "\t" + std::to_string(s * SEC) + "\tput back");
    EXPECT_EQ(lines, want);
    EXPECT_NE(u.err.find("6 sector writes put back on 1 image"), std::string::npos) << u.err;

    // Done with: a second undo has nothing to do and changes nothing.
    undone again = undo(journal);
    EXPECT_EQ(again.rc, 0);
    EXPECT_NE(again.err.find("already undone"), std::string::npos) << again.err;
    EXPECT_TRUE(readall(img) == before);

    // A later session appends to the same journal; its undo takes back that session only.
    mount();
    ASSERT_EQ(write(21, fill('h')), 0);
    end();
    undone later = undo(journal);
    EXPECT_EQ(later.rc, 0) << later.err;
    EXPECT_EQ(vxlines(later.out).size(), 2u) << later.out;
    EXPECT_TRUE(readall(img) == before);
}

// A write that did not land (the drive lost it, and the read-back said so) leaves its
// record: the undo finds the sector as it was and leaves it.
TEST_F(JournalTest, AWriteThatDidNotLandIsNothingToUndo) {
    mount("wfault=drop");
    EXPECT_EQ(write(25, fill('x')), MEDIA_WRITEFAULT);
    end();
    undone u = undo(journal);
    EXPECT_EQ(u.rc, 0) << u.err;
    EXPECT_EQ(vxlines(u.out).at(1), img + "\t25\t12800\talready as before");
    EXPECT_TRUE(readall(img) == before);
}

// The program can end between a record and its write (the record is synced first), and in
// the middle of appending a record: neither write went out, and neither stops the undo.
TEST_F(JournalTest, SessionsCutShortBetweenRecordAndWrite) {
    ASSERT_EQ(write(19, fill('a')), 0);
    std::string old50 = sector(50), new50 = fill('n');
    int imgfd = -1;                                      // named by the write before
    ASSERT_EQ(journal_add(img.c_str(), imgfd, 50 * SEC, 50, SEC, 1, old50.data(), new50.data()), 0);
    std::string old51 = sector(51);
    ASSERT_EQ(journal_add(img.c_str(), imgfd, 51 * SEC, 51, SEC, 1, old51.data(), new50.data()), 0);
    end();
    std::string j = readall(journal);
    ASSERT_EQ(truncate(journal.c_str(), (off_t)(j.size() - 100)), 0);   // 51's record cut short

    undone u = undo(journal);
    EXPECT_EQ(u.rc, 0) << u.err;
    EXPECT_NE(u.out.find(img + "\t50\t25600\talready as before\n"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find(img + "\t19\t9728\tput back\n"), std::string::npos) << u.out;
    EXPECT_EQ(u.out.find("\t51\t"), std::string::npos) << u.out;
    EXPECT_NE(u.err.find("cut short"), std::string::npos) << u.err;
    EXPECT_TRUE(readall(img) == before);

    // A later session appends to the journal cut short: its record does not stand after
    // the torn one, which would make the journal damaged.
    ASSERT_EQ(truncate(journal.c_str(), (off_t)(readall(journal).size() - 20)), 0);
    mount();
    ASSERT_EQ(write(21, fill('h')), 0);
    end();
    undone later = undo(journal);
    EXPECT_EQ(later.rc, 0) << later.err;
    EXPECT_TRUE(readall(img) == before);
}

// A process killed (SIGKILL) in the middle of a file write through DOS, after a sector
// write and a whole file: every sector the FAT driver and the write touched comes back.
TEST_F(JournalTest, KilledInTheMiddleOfAFileWrite) {
    end();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char e[256];
        if (drive_mount('A', img.c_str(), "", e, sizeof e)) _exit(10);
        journal_use(journal.c_str());
        std::string a = fill('a');
        if (drv_write(0, 19 + 13, 1, a.data())) _exit(11);     // the root's last sector
        std::string data(8192, 'z');
        for (const char *name : {"A:\\ONE.BIN", "A:\\TWO.BIN"}) {
            int h;
            if (dos_create(name, 0, &h)) _exit(12);
            for (int i = 0; i < 6; i++) {
                uint16_t done;
                if (dos_write(h, data.data(), (uint16_t)data.size(), &done) || done != data.size())
                    _exit(13);
            }
            if (name[3] == 'T') raise(SIGKILL);                 // the second before its close
            if (dos_close(h)) _exit(14);
        }
        _exit(15);
        _exit(14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
    ASSERT_NE(readall(img), before);

    undone u = undo(journal);
    EXPECT_EQ(u.rc, 0) << u.err;
    EXPECT_TRUE(readall(img) == before) << "the image is not as it was";
    // The FAT, the root and the data area were all written and put back.
    bool fat = false, data = false;
    for (const std::string &l : vxlines(u.out)) {
        size_t t = l.find('\t');
        if (t == std::string::npos || l.find("put back") == std::string::npos) continue;
        long s = std::atol(l.c_str() + t + 1);
        fat |= s >= 1 && s <= 18;
        data |= s >= 33;
    }
    EXPECT_TRUE(fat && data) << u.out;
}

struct refusal {
    const char *what;
    void (*change)(JournalTest &t);
    int rc;
    const char *out, *err;         // expected in the report and in the messages
};

const refusal refusals[] = {
    {"a sector changed since the write",
     [](JournalTest &t) { vxpatch(t.img, 20 * SEC + 7, "!"); }, 1,
     "\t20\t10240\tchanged since the write\n", "1 sector changed since it was written; nothing was put back"},
    {"the image became shorter",
     [](JournalTest &t) { ASSERT_EQ(truncate(t.img.c_str(), 20 * SEC), 0); }, 1,
     "\t20\t10240\tchanged since the write\n", "nothing was put back"},
    {"the image is gone",
     [](JournalTest &t) { ASSERT_EQ(unlink(t.img.c_str()), 0); }, 2, nullptr, "nothing was put back"},
    {"a record in the middle is damaged",
     [](JournalTest &t) { vxpatch(t.journal, 8 + 100, "\x01"); }, 2, nullptr, "damaged record at byte "},
    {"the file is not a journal",
     [](JournalTest &t) { vxwritefile(t.journal, "just some text\n"); }, 64, nullptr, "not a write journal"},
};

TEST_F(JournalTest, UndoRefusesAndPutsNothingBack) {
    for (const refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        vxwritefile(img, before);
        unlink(journal.c_str());
        mount();
        ASSERT_EQ(write(19, fill('a')), 0);
        ASSERT_EQ(write(20, fill('b')), 0);
        end();
        r.change(*this);
        std::string after = access(img.c_str(), F_OK) == 0 ? readall(img) : "";
        undone u = undo(journal);
        EXPECT_EQ(u.rc, r.rc) << u.err;
        if (r.out) {
            EXPECT_NE(u.out.find(r.out), std::string::npos) << u.out;
        }
        EXPECT_NE(u.err.find(r.err), std::string::npos) << u.err;
        if (!after.empty()) {
            EXPECT_TRUE(readall(img) == after) << "something was put back";
        }
    }
}

// A journal that cannot be written stops the write: it could not be undone.
TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheWrite) {
    std::string sub = dir + "/gone";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    journal_use((sub + "/j.vxj").c_str());
    ASSERT_EQ(rmdir(sub.c_str()), 0);                    // after the start-up check
    EXPECT_EQ(write(19, fill('a')), MEDIA_GENERAL);
    EXPECT_TRUE(readall(img) == before);
}

// Nothing of the demo disk outlives the program, so nothing of it is journaled.
TEST_F(JournalTest, TheDemoDiskIsNotJournaled) {
    dos_reset();
    ASSERT_EQ(drive_mount_demo('A', err, sizeof err), 0) << err;
    ASSERT_EQ(write(19, fill('a')), 0);
    EXPECT_NE(access(journal.c_str(), F_OK), 0);
}

TEST_F(JournalTest, WhereAJournalCanBeKept) {
    vxwritefile(dir + "/empty", "");
    vxwritefile(dir + "/text", "not a journal\n");
    vxwritefile(dir + "/old.vxj", std::string(JOURNAL_SIGNATURE, 8));
    struct row { std::string path; const char *reason; };   // reason nullptr: accepted
    const row rows[] = {
        {dir + "/new.vxj", nullptr},
        {dir + "/empty", nullptr},
        {dir + "/old.vxj", nullptr},
        {dir + "/text", "not a write journal"},
        {dir, "not a regular file"},
        {dir + "/nodir/j.vxj", "cannot be created"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        char why[200] = "";
        int rc = journal_check(r.path.c_str(), why, sizeof why);
        EXPECT_EQ(rc, r.reason ? 1 : 0) << why;
        if (r.reason) {
            EXPECT_NE(std::strstr(why, r.reason), nullptr) << why;
        }
    }
    EXPECT_EQ(readall(dir + "/text"), "not a journal\n");
}

}  // namespace
