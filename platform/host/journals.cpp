// The journals in the state directory: their names, their pruning, their table and the
// undo of an image's newest one.
#include "platform/host/journals.h"
#include "platform/bios/hostmsg.h"
#include "platform/machine.h"
#include "platform/media/journal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds, names, prunes and undoes the journals kept in one directory. The file name carries the
// start time: journals_newname writes it and journals_list reads it back through nametime, so the
// two must keep to one format. Listing sorts newest first, and pruning, the table and the undo all
// depend on that order. Contents are read only when asked for: pruning goes by names and sizes,
// while the table and the undo also need the images and the state.
const unsigned JOURNALS_KEEP = 50;
const uint64_t JOURNALS_BYTES = 1ull << 30;

namespace {

const int64_t DAY = 24 * 60 * 60;
// Indexed by keptjournal::state, so the order must match the JSTATE_ enum.
const char *const STATES[] = {"open", "complete", "undone"};

std::string esc(const std::string &s) {
    std::vector<char> buf(s.size() * 4 + 1);
    host_escape(s.c_str(), buf.data(), buf.size());
    return buf.data();
}

// "YYYYMMDD-HHMMSS-" at the start of a name: its time, or -1.
int64_t nametime(const std::string &n, std::string *shown) {
    // The length test comes first, so that n[8], n[15] and the digit positions below exist.
    if (n.size() < 17 || n[8] != '-' || n[15] != '-' || n.size() < 4 || n.compare(n.size() - 4, 4, ".vxj"))
        return -1;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14})
        if (n[i] < '0' || n[i] > '9') return -1;
    struct tm t{};
    // struct tm counts years from 1900 and months from 0: "20270102" gives 127, 0 and 2.
    t.tm_year = std::atoi(n.substr(0, 4).c_str()) - 1900;
    t.tm_mon = std::atoi(n.substr(4, 2).c_str()) - 1;
    t.tm_mday = std::atoi(n.substr(6, 2).c_str());
    t.tm_hour = std::atoi(n.substr(9, 2).c_str());
    t.tm_min = std::atoi(n.substr(11, 2).c_str());
    t.tm_sec = std::atoi(n.substr(13, 2).c_str());
    if (shown)
        *shown = n.substr(0, 4) + "-" + n.substr(4, 2) + "-" + n.substr(6, 2) + "T" + n.substr(9, 2) + ":" +
                 n.substr(11, 2) + ":" + n.substr(13, 2) + "Z";
    // timegm reads the fields as UTC, as gmtime_r wrote them; mktime would shift them by the local
    // zone.
    return (int64_t)timegm(&t);
}

// A journal a running session still appends to holds a lock on it.
bool held(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock is refused only while another holds an exclusive one, so two processes just
    // looking do not take each other for a writer. LOCK_NB keeps the listing from waiting for a
    // running session.
    bool h = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return h;
}

// When journal_load fails, images stays empty, so names() never matches the journal to an image.
void load(keptjournal &k) {
    jcontents j;
    char why[200];
    if (journal_load(k.path.c_str(), &j, why, sizeof why) == 0) {
        k.sectors = j.written;
        k.images = j.images;
        k.state = j.recs.empty() && j.undos ? JSTATE_UNDONE : JSTATE_COMPLETE;
    }
    // Tested last, because a held lock overrides whatever state the contents suggest.
    if (held(k.path)) k.state = JSTATE_OPEN;
}

std::string jsonstr(const std::string &s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        char b[8];
        if (c == '"' || c == '\\') o += '\\', o += (char)c;
        else if (c < 0x20 || c == 0x7F) snprintf(b, sizeof b, "\\u%04x", c), o += b;
        else o += (char)c;
    }
    return o + "\"";
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &x : v) s += (s.empty() ? "" : ",") + x;
    return s;
}

// An exact string comparison: callers pass the path as realpath gives it.
bool names(const keptjournal &k, const std::string &real) {
    return std::find(k.images.begin(), k.images.end(), real) != k.images.end();
}

}  // namespace

// A relative or empty variable counts as unset. Callers must expect "", which journals_list turns
// into an empty list.
std::string journals_dir() {
    const char *x = std::getenv("XDG_STATE_HOME");
    if (x && x[0] == '/') return std::string(x) + "/vorbix/journal";
    const char *h = std::getenv("HOME");
    if (h && h[0] == '/') return std::string(h) + "/.local/state/vorbix/journal";
    return "";
}

std::string journals_newname(const std::string &dir, const std::string &image, int64_t now) {
    time_t t = (time_t)now;
    struct tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The image's own name, as far as it is harmless in a file name.
    size_t slash = image.rfind('/');
    std::string base = slash == std::string::npos ? image : image.substr(slash + 1), clean;
    for (char c : base) {
        // The cap bounds the length of the file name, however long the image's name is.
        if (clean.size() >= 64) break;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        clean += ok ? c : '_';
    }
    // Reached when the path is empty or ends in a slash.
    if (clean.empty()) clean = "session";
    // For example 20270102-051222-812-my_disk.img.vxj for "my disk.img" and process 812. The
    // process number keeps apart two sessions that start on the same image in the same second.
    return dir + "/" + stamp + "-" + std::to_string((long)getpid()) + "-" + clean + ".vxj";
}

std::vector<keptjournal> journals_list(const std::string &dir, bool loadall) {
    std::vector<keptjournal> out;
    DIR *d = opendir(dir.c_str());
    if (!d) return out;
    while (struct dirent *e = readdir(d)) {
        keptjournal k;
        k.name = e->d_name;
        k.when = nametime(k.name, &k.started);
        if (k.when < 0) continue;
        k.path = dir + "/" + k.name;
        struct stat st;
        // lstat, so a symbolic link is left out even when it leads to a regular file.
        if (lstat(k.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        k.size = (uint64_t)st.st_size;
        out.push_back(k);
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const keptjournal &a, const keptjournal &b) {
        // The name settles equal times, so the order does not depend on readdir.
        return a.when != b.when ? a.when > b.when : a.name > b.name;
    });
    if (loadall)
        for (keptjournal &k : out) load(k);
    return out;
}

int journals_prune(const std::string &dir, int64_t now) {
    std::vector<keptjournal> all = journals_list(dir, false);
    uint64_t bytes = 0;
    int deleted = 0;
    for (size_t i = 0; i < all.size(); i++) {
        keptjournal &k = all[i];
        // Every journal counts, the current one and those deleted or spared included, so once the
        // total passes the limit all older ones are over it too. With 600, 300 and 200 MB the sums
        // are 600, 900 and 1100, and the third is the first one over.
        bytes += k.size;
        if (i < JOURNALS_KEEP && bytes <= JOURNALS_BYTES) continue;
        // a young one goes only once it is undone
        if (now - k.when < DAY && !journal_undone(k.path.c_str())) continue;
        if (unlink(k.path.c_str()) == 0) deleted++;
    }
    return deleted;
}

int journals_show(const char *image, bool json, FILE *out, FILE *err) {
    std::string dir = journals_dir();
    std::string real;
    if (image) {
        char rp[PATH_MAX];
        if (!realpath(image, rp)) {
            fprintf(err, "vorbix: --journals %s: %s\n", esc(image).c_str(), strerror(errno));
            return EXIT_BADARGS;
        }
        real = rp;
    }
    struct stat st;
    // A directory that does not exist yet is no error: the table is then just its header, or
    // nothing in JSON.
    if (dir.empty() || (stat(dir.c_str(), &st) != 0 && errno != ENOENT)) {
        fprintf(err, "vorbix: --journals: the journal directory %s cannot be read\n", esc(dir).c_str());
        return 2;
    }
    if (!json) fputs("time\timage\tsectors\tstate\tjournal\n", out);
    for (const keptjournal &k : journals_list(dir, true)) {
        // Compared with the resolved path, so the image may be given by a relative name or through
        // a link.
        if (image && !names(k, real)) continue;
        if (json)
            fprintf(out, "{\"time\":\"%s\",\"image\":%s,\"sectors\":%llu,\"state\":\"%s\",\"journal\":%s}\n",
                    k.started.c_str(), jsonstr(joined(k.images)).c_str(), (unsigned long long)k.sectors,
                    STATES[k.state], jsonstr(k.path).c_str());
        else
            fprintf(out, "%s\t%s\t%llu\t%s\t%s\n", k.started.c_str(), esc(joined(k.images)).c_str(),
                    (unsigned long long)k.sectors, STATES[k.state], esc(k.path).c_str());
    }
    return 0;
}

int journals_undoimage(const char *image, FILE *out, FILE *err) {
    char rp[PATH_MAX];
    if (!realpath(image, rp)) {
        fprintf(err, "vorbix: --undo %s: %s\n", esc(image).c_str(), strerror(errno));
        return EXIT_BADARGS;
    }
    std::string real = rp;
    std::vector<keptjournal> mine, undone;
    // The list is newest first, so mine[0] is the newest complete journal. Open journals go into
    // neither list, and an undone one is passed over in favour of an older complete one.
    for (const keptjournal &k : journals_list(journals_dir(), true)) {
        if (!names(k, real)) continue;
        if (k.state == JSTATE_COMPLETE) mine.push_back(k);
        else if (k.state == JSTATE_UNDONE) undone.push_back(k);
    }
    if (mine.empty()) {
        // The header is printed even with nothing to undo, and the result is 0, so a reader of the
        // table gets an empty one rather than a failure.
        fputs("image\tsector\toffset\tresult\n", out);
        fprintf(err, "vorbix: undo: %s: %s\n", esc(image).c_str(),
                undone.empty() ? "no journal of it to undo" : "already undone");
        return 0;
    }
    // Names hold whole seconds, so equal times do not tell which session wrote last. Only a tie
    // for newest matters; older ties do not stop the undo.
    if (mine.size() > 1 && mine[0].when == mine[1].when) {
        fputs("time\timage\tsectors\tstate\tjournal\n", out);
        for (const keptjournal &k : mine)
            if (k.when == mine[0].when)
                fprintf(out, "%s\t%s\t%llu\t%s\t%s\n", k.started.c_str(), esc(joined(k.images)).c_str(),
                        (unsigned long long)k.sectors, STATES[k.state], esc(k.path).c_str());
        fprintf(err, "vorbix: --undo %s: journals as new as each other; name one with --undo FILE\n",
                esc(image).c_str());
        return EXIT_BADARGS;
    }
    fprintf(err, "vorbix: undo: %s\n", esc(mine[0].path).c_str());
    return host_undo(mine[0].path.c_str(), out, err);
}
