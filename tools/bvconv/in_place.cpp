#include "in_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input_reader.h"
#include "output_buffer.h"
#include "platform/io.h"
#include "text_mode.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace bvconv {

namespace {

namespace io = platform::io;

#ifdef _WIN32
constexpr int binary = O_BINARY;
constexpr int no_wait = 0;
#else
constexpr int binary = O_CLOEXEC;
// Opening a FIFO would wait for a writer before it can be refused.
constexpr int no_wait = O_NONBLOCK;
#endif

// The name of the temporary file while it has one, for the signal handler
// to remove: a file killed halfway leaves no temporary file behind.
char pending_name[4096];
volatile std::sig_atomic_t pending = 0;

extern "C" void remove_pending_and_die(int signal_number) {
#ifdef _WIN32
    if (pending != 0) (void)std::remove(pending_name);
#else
    if (pending != 0) (void)::unlink(pending_name);  // safe in a signal handler
#endif
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void set_pending(const std::string& name) {
    if (name.size() >= sizeof pending_name) return;
    pending = 0;
    std::memcpy(pending_name, name.c_str(), name.size() + 1);
    pending = 1;
}

void watch_signals() {
    for (const int s : {SIGINT, SIGTERM
#ifndef _WIN32
                        ,
                        SIGHUP
#endif
         })
        std::signal(s, remove_pending_and_die);
#ifndef _WIN32
    // Past a file size limit (ulimit -f) a write fails and the file is
    // reported, rather than the program being killed.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name most file systems take, in bytes.
constexpr std::size_t longest_name = 255;

// The hidden name of the new file for the file `base` in `folder`:
// ".BASE.bvconv-PID-N", BASE cut short (not inside a UTF-8 character) where
// the whole would be longer than a name can be; with `keep_base` false,
// ".bvconv-PID-N", for a file system that takes shorter names.
std::string hidden_name(const std::string& folder, const std::string& base, unsigned attempt, bool keep_base) {
    const std::string tail = ".bvconv-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    std::size_t kept = 0;
    if (keep_base) {
        kept = std::min(base.size(), longest_name - 2 - tail.size());
        while (kept > 0 && kept < base.size() && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) --kept;
    }
    return folder + "/." + base.substr(0, kept) + (kept > 0 ? tail : tail.substr(1));
}

// Gives the new file a hidden name in `folder` by `make(name)`, which returns
// 0 or an error number, and leaves it in `name` (empty on failure); another
// number is tried while the name is taken, and a shorter name where it is too
// long. An error number on failure.
template <typename Make>
int take_hidden_name(const std::string& folder, const std::string& base, std::string& name, Make make) {
    bool keep_base = true;
    for (unsigned attempt = 0; attempt <= 100; ++attempt) {
        name = hidden_name(folder, base, attempt, keep_base);
        set_pending(name);
        const int error = make(name);
        if (error == 0) return 0;
        pending = 0;
        name.clear();
        if (error == ENAMETOOLONG && keep_base)
            keep_base = false;
        else if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

#ifdef O_TMPFILE
// Where the file open as fd shows in /proc, to give it a name by.
std::string self_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
#endif

// The file a name stands for: a symbolic link followed to its target.
std::string resolved(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return name;
    std::string result(real);
    std::free(real);
    return result;
#endif
}

// Whether the text of fd holds an identifier that rewriting would change.
// Read errors come back in `error`.
bool has_work(int fd, bvid::Target target, bvid::TextEncoding encoding, int& error) {
    InputReader input(fd, 2 * text_piece_size, 0, 0);
    bvid::TextFinder finder(encoding);
    std::vector<bvid::FoundId> found;
    for (;;) {
        const InputReader::Block got = input.next();
        error = got.result.error;
        if (error != 0) return false;
        if (got.result.size == 0)
            finder.finish(found);
        else
            finder.feed(std::string_view(got.data, got.result.size), found);
        for (const bvid::FoundId& id : found) {
            const bool changes = target == bvid::Target::other ? !id.after_bvid
                                 : target == bvid::Target::bv  ? id.form == bvid::Form::av
                                                               : id.form == bvid::Form::bv && !id.after_bvid;
            if (changes) return true;
        }
        found.clear();
        if (got.result.size == 0) return false;
    }
}

// The new file, until it replaces the original or is removed.
class NewFile {
public:
    ~NewFile() { discard(); }

    // Creates it in `folder`, with the owner of the original (its mode is
    // given when it is flushed). An error number on failure.
    int create(const std::string& folder, const std::string& base, const struct stat& original);
    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] const std::optional<io::FileIdentity>& identity() const noexcept { return identity_; }
    // Where the owner or group of the original could not be given to it
    // (another user's file, and bvconv not run by root): who owns it, and
    // who owned the original, as "USER:GROUP". Empty where they are kept.
    [[nodiscard]] const std::string& owner_now() const noexcept { return owner_now_; }
    [[nodiscard]] const std::string& owner_before() const noexcept { return owner_before_; }
    // Each an error number on failure: flushes it to disk; gives it a hidden
    // name beside `target` if it has none yet; renames it to `target`.
    int flush();
    int take_name(const std::string& target);
    int rename_over(const std::string& target);
    void discard() noexcept;

private:
    int fd_ = -1;
    std::string name_;  // empty while it has none (O_TMPFILE)
    std::string folder_;
    std::string owner_now_, owner_before_;
    std::optional<io::FileIdentity> identity_;
#ifndef _WIN32
    mode_t mode_ = 0600;
#endif
};

#ifndef _WIN32
// "USER:GROUP", by name where the system has one, else by number.
std::string owner_text(uid_t user_id, gid_t group_id) {
    const passwd* user = ::getpwuid(user_id);
    const group* group = ::getgrgid(group_id);
    return (user != nullptr ? std::string(user->pw_name) : std::to_string(user_id)) + ":" +
           (group != nullptr ? std::string(group->gr_name) : std::to_string(group_id));
}
#endif

int NewFile::create(const std::string& folder, const std::string& base, const struct stat& original) {
    folder_ = folder;
#ifdef O_TMPFILE
    // A file with no name until it is whole: killed halfway, nothing is left.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    // It is named through /proc/self/fd, which a chroot or a container may
    // not have mounted: then it has a name from the start.
    struct stat self {};
    if (fd_ >= 0 && ::lstat(self_link(fd_).c_str(), &self) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
#endif
    if (fd_ < 0) {
        const int error = take_hidden_name(folder, base, name_, [this](const std::string& name) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | binary, 0600);
            return fd_ < 0 ? errno : 0;
        });
        if (error != 0) return error;
    }
    identity_ = io::file_identity(fd_);
#ifndef _WIN32
    // Only root may give a file to another user, and only to a group it is
    // in: otherwise the new file is ours, with the original's group if we
    // are in it. Set-user-ID and set-group-ID go with an owner not kept, as
    // the system drops them when someone else writes to a file.
    if (::fchown(fd_, original.st_uid, original.st_gid) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), original.st_gid);
    struct stat now {};
    if (::fstat(fd_, &now) != 0) return errno;
    mode_ = original.st_mode & 07777;
    if (now.st_uid != original.st_uid) mode_ &= ~static_cast<mode_t>(S_ISUID);
    if (now.st_gid != original.st_gid) mode_ &= ~static_cast<mode_t>(S_ISGID);
    if (now.st_uid != original.st_uid || now.st_gid != original.st_gid) {
        owner_now_ = owner_text(now.st_uid, now.st_gid);
        owner_before_ = owner_text(original.st_uid, original.st_gid);
    }
#else
    (void)original;
#endif
    return 0;
}

int NewFile::flush() {
#ifdef _WIN32
    return ::_commit(fd_) == 0 ? 0 : errno;
#else
    // The mode once the text is written: writing drops set-user-ID and
    // set-group-ID for anyone but root.
    if (::fchmod(fd_, mode_) != 0) return errno;
    return ::fsync(fd_) == 0 ? 0 : errno;
#endif
}

int NewFile::take_name(const std::string& target) {
#if defined(O_TMPFILE)
    if (name_.empty()) {
        // Named at last, then renamed over the original.
        const std::string self = self_link(fd_);
        const int error = take_hidden_name(folder_, base_of(target), name_, [&self](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
        if (error != 0) return error;
    }
#else
    (void)target;
#endif
    return 0;
}

int NewFile::rename_over(const std::string& target) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno;
#ifdef _WIN32
    if (!MoveFileExA(name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return EACCES;
#else
    if (::rename(name_.c_str(), target.c_str()) != 0) return errno;
#endif
    pending = 0;
    name_.clear();
#ifndef _WIN32
    // The rename itself on disk.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
#endif
    return 0;
}

void NewFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!name_.empty()) (void)std::remove(name_.c_str());
    pending = 0;
    name_.clear();
}

class InPlace {
public:
    InPlace(bvid::Target target, bvid::TextEncoding encoding, Messages& messages)
        : target_(target), encoding_(encoding), messages_(messages) {}
    // False when it failed (reported).
    bool rewrite(std::string_view name);

private:
    bool fail(const std::string& what, int error) {
        messages_.say(what + ": " + io::error_text(error));
        return false;
    }

    bvid::Target target_;
    bvid::TextEncoding encoding_;
    Messages& messages_;
    // The files rewritten, to rewrite each once however often it is named.
    std::set<io::FileIdentity> done_;
};

// Whether the file at `path` is still the one read, as it was: the same
// file, size, modification and change time. What another program wrote to
// it, or put in its place, since it was opened would be lost by replacing it.
bool still_as_read(const std::string& path, const struct stat& read) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return false;
#ifdef _WIN32
    return now.st_size == read.st_size && now.st_mtime == read.st_mtime && now.st_ctime == read.st_ctime;
#else
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino && now.st_size == read.st_size &&
           now.st_mtim.tv_sec == read.st_mtim.tv_sec && now.st_mtim.tv_nsec == read.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == read.st_ctim.tv_sec && now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
#endif
}

// Closes a descriptor at the end of its scope, or before.
struct Closer {
    int fd;
    ~Closer() { close(); }
    void close() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

bool InPlace::rewrite(std::string_view name) {
    if (name == "-") {
        messages_.say("standard input cannot be rewritten in place (a file named - is ./-)");
        return false;
    }
    const std::string path = resolved(std::string(name));
    Closer input{::open(path.c_str(), O_RDONLY | binary | no_wait)};
    if (input.fd < 0) return fail("cannot open", errno);
    struct stat original {};
    if (::fstat(input.fd, &original) != 0) return fail("cannot open", errno);
    if (S_ISDIR(original.st_mode)) return fail("cannot rewrite", EISDIR);
    if (!S_ISREG(original.st_mode)) {
        messages_.say("not a regular file: only a file can be rewritten in place");
        return false;
    }
    // Named again after it was rewritten (by the same name or a link to it):
    // it holds converted text, which a second pass would turn back.
    const std::optional<io::FileIdentity> identity = io::file_identity(input.fd);
    if (identity && done_.count(*identity) != 0) return true;

    int error = 0;
    if (!has_work(input.fd, target_, encoding_, error)) {
        if (error != 0) return fail("cannot read", error);
        return true;
    }
    NewFile file;
    const std::string folder = folder_of(path);
    if ((error = file.create(folder, base_of(path), original)) != 0)
        return fail("cannot create a file in " + folder, error);
    if (::lseek(input.fd, 0, SEEK_SET) != 0) return fail("cannot read", errno);
    OutputBuffer out(file.fd(), std::size_t{1} << 17, text_output_slack);
    const TextOutcome outcome = rewrite_stream(input.fd, target_, encoding_, out, messages_);
    if (outcome.read_failed) return false;
    if (outcome.write_failed) return fail("cannot write a file in " + folder + ", the file is unchanged", out.error());
    input.close();  // Windows replaces no file that is open
    if ((error = file.flush()) != 0 || (error = file.take_name(path)) != 0)
        return fail("cannot replace the file, it is unchanged", error);
    if (!still_as_read(path, original)) {
        messages_.say("changed while being rewritten: left as it is, run bvconv again");
        return false;
    }
    if ((error = file.rename_over(path)) != 0) return fail("cannot replace the file, it is unchanged", error);
    if (!file.owner_now().empty())
        messages_.say("rewritten, but now owned by " + file.owner_now() + ", not " + file.owner_before() +
                      " (only root can give a file to another user)");
    // What a later name of the same file leads to.
    if (file.identity()) done_.insert(*file.identity());
    return true;
}

}  // namespace

bool rewrite_in_place(std::span<const std::string_view> files, bvid::Target target, bvid::TextEncoding encoding,
                      Messages& messages) {
    watch_signals();
    InPlace in_place(target, encoding, messages);
    bool all_done = true;
    for (const std::string_view name : files) {
        messages.set_source(std::string(name));
        if (!in_place.rewrite(name)) all_done = false;
        messages.write_out();
    }
    messages.set_source({});
    return all_done;
}

}  // namespace bvconv
