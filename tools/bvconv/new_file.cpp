#include "new_file.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#endif

namespace bvconv {

namespace {

namespace io = platform::io;

// The names of the new files that have one, for a signal handler to remove.
std::atomic<const char*> named_new_files[most_named_new_files];
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

extern "C" void remove_named_and_die(int signal_number) {
    for (std::atomic<const char*>& slot : named_new_files) {
        const char* name = slot.load();
        if (name == nullptr) continue;
#ifdef _WIN32
        (void)std::remove(name);
#else
        (void)::unlink(name);  // safe in a signal handler
#endif
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The signals that remove the named new files, held back while one gets
// its name and its place (a signal in between would leave it behind), and
// delivered after.
class CleanupSignalsHeld {
public:
    CleanupSignalsHeld() noexcept {
#ifndef _WIN32
        sigset_t held;
        sigemptyset(&held);
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
        (void)pthread_sigmask(SIG_BLOCK, &held, &before_);
#endif
    }
    ~CleanupSignalsHeld() {
#ifndef _WIN32
        (void)pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
    }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t before_{};
#endif
};

// Where a signal finds `name` (kept as it is until forgotten), or
// most_named_new_files where all places are taken.
std::size_t remember_for_signals(const std::string& name) {
    for (std::size_t slot = 0; slot < most_named_new_files; ++slot) {
        const char* empty = nullptr;
        if (named_new_files[slot].compare_exchange_strong(empty, name.c_str())) return slot;
    }
    return most_named_new_files;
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

// Gives a file a hidden name in `folder` by `make(name)`, which returns 0 or
// an error number, and leaves it in `name` (empty on failure); another number
// is tried while the name is taken, and a shorter name where it is too long.
// An error number on failure.
template <typename Make>
int take_hidden_name(const std::string& folder, const std::string& base, std::string& name, Make make) {
    bool keep_base = true;
    for (unsigned attempt = 0; attempt <= 100; ++attempt) {
        name = hidden_name(folder, base, attempt, keep_base);
        const int error = make(name);
        if (error == 0) return 0;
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

#ifndef _WIN32
// "USER:GROUP", by name where the system has one, else by number.
std::string owner_text(uid_t user_id, gid_t group_id) {
    const passwd* user = ::getpwuid(user_id);
    const group* group = ::getgrgid(group_id);
    return (user != nullptr ? std::string(user->pw_name) : std::to_string(user_id)) + ":" +
           (group != nullptr ? std::string(group->gr_name) : std::to_string(group_id));
}
#endif

#ifdef __linux__
// Whether one syncfs on fd puts every file of its file system on the disk
// and says when that failed: a Linux of 5.8 or later (before, syncfs said
// nothing of failed writes), and a file system that flushes all of itself
// with it (not one that hands the work to another program, as FUSE does).
bool flushed_as_a_whole(int fd) {
    static const bool syncfs_tells_failures = [] {
        utsname system{};
        unsigned major = 0, minor = 0;
        return ::uname(&system) == 0 && std::sscanf(system.release, "%u.%u", &major, &minor) == 2 &&
               (major > 5 || (major == 5 && minor >= 8));
    }();
    struct statfs file_system {};
    if (!syncfs_tells_failures || ::fstatfs(fd, &file_system) != 0) return false;
    switch (static_cast<unsigned long>(file_system.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}
#endif

}  // namespace

void remove_new_files_on_signals() {
    for (const int s : {SIGINT, SIGTERM
#ifndef _WIN32
                        ,
                        SIGHUP
#endif
         })
        std::signal(s, remove_named_and_die);
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int NewFile::create(const std::string& target, const struct stat& original) {
    target_ = target;
    folder_ = folder_of(target);
#ifdef O_TMPFILE
    // A file with no name until it is whole: killed halfway, nothing is left.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
        const CleanupSignalsHeld held;
        const int error = take_hidden_name(folder_, base_of(target), name_, [this](const std::string& name) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | io::open_flags, 0600);
            return fd_ < 0 ? errno : 0;
        });
        if (error != 0) return error;
        slot_ = remember_for_signals(name_);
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

int NewFile::finish_writing() {
#ifndef _WIN32
    // Given only now: writing drops set-user-ID and set-group-ID for anyone
    // but root.
    if (::fchmod(fd_, mode_) != 0) return errno;
#endif
    return 0;
}

int NewFile::take_name() {
#ifdef O_TMPFILE
    if (name_.empty()) {
        const CleanupSignalsHeld held;
        const std::string self = self_link(fd_);
        const int error = take_hidden_name(folder_, base_of(target_), name_, [&self](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        });
        if (error != 0) return error;
        slot_ = remember_for_signals(name_);
    }
#endif
    return 0;
}

int NewFile::rename_over() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errno;  // Windows replaces no file that is open
#ifdef _WIN32
    if (!MoveFileExA(name_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return EACCES;
#else
    if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
#endif
    forget_name();
    return 0;
}

void NewFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!name_.empty()) (void)std::remove(name_.c_str());
    forget_name();
}

void NewFile::forget_name() noexcept {
    if (slot_ < most_named_new_files) named_new_files[slot_].store(nullptr);
    slot_ = most_named_new_files;
    name_.clear();
}

void flush_together(std::span<NewFile* const> files, std::span<int> errors) {
    std::vector<bool> flushed(files.size(), false);
#ifdef __linux__
    // The first file of each file system was opened first: what its syncfs
    // says covers every file opened since.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (flushed[i] || !files[i]->identity() || !flushed_as_a_whole(files[i]->fd())) continue;
        const bool done = ::syncfs(files[i]->fd()) == 0;
        for (std::size_t j = i; j < files.size(); ++j)
            if (files[j]->identity() && files[j]->identity()->device == files[i]->identity()->device)
                flushed[j] = done;  // if not, each by itself, to tell which failed
    }
#endif
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (flushed[i]) {
            errors[i] = 0;
            continue;
        }
#ifdef _WIN32
        errors[i] = ::_commit(files[i]->fd()) == 0 ? 0 : errno;
#else
        errors[i] = ::fsync(files[i]->fd()) == 0 ? 0 : errno;
#endif
    }
}

void flush_folder(const std::string& folder) noexcept {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}

}  // namespace bvconv
