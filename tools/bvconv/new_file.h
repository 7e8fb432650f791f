// The new file --in-place writes a file's new text to: beside the file, with
// no name until it is whole where the system allows it, put on the disk
// before it is renamed over the file, and removed when it is not (also when
// a signal ends the program).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/io.h"

namespace bvconv {

// Ends the program on SIGINT, SIGTERM and SIGHUP as the signal would, once
// the new files that have a name are removed. A write past a file size limit
// (SIGXFSZ) fails rather than ending it.
void remove_new_files_on_signals();

// The most new files with names that a signal removes: more at once are
// still written and renamed, but one left by a signal would stay.
inline constexpr std::size_t most_named_new_files = 256;

class NewFile {
public:
    NewFile() = default;
    ~NewFile() { discard(); }
    // Not moved: a signal handler may be reading its name.
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates it in the folder of `target`, the file it is to replace, with
    // the owner of `original` where it can have it. An error number on
    // failure.
    int create(const std::string& target, const struct stat& original);
    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }
    [[nodiscard]] const std::optional<platform::io::FileIdentity>& identity() const noexcept { return identity_; }
    // Where the owner or group of the original could not be given to it
    // (another user's file, and bvconv not run by root): who owns it, and
    // who owned the original, as "USER:GROUP". Empty where they are kept.
    [[nodiscard]] const std::string& owner_now() const noexcept { return owner_now_; }
    [[nodiscard]] const std::string& owner_before() const noexcept { return owner_before_; }

    // Each an error number on failure. Once its text is written: gives it
    // the original's mode.
    int finish_writing();
    // Once it is on the disk (flush_together): gives it a hidden name beside
    // the original if it has none yet, then renames it over the original.
    // In between the caller checks the original once more.
    int take_name();
    int rename_over();
    // Closes and removes it, unless it replaced the original.
    void discard() noexcept;

private:
    void forget_name() noexcept;

    int fd_ = -1;
    std::string target_;
    std::string folder_;
    std::string name_;                         // empty while it has none (O_TMPFILE)
    std::size_t slot_ = most_named_new_files;  // where a signal finds the name, if anywhere
    std::optional<platform::io::FileIdentity> identity_;
    std::string owner_now_, owner_before_;
#ifndef _WIN32
    mode_t mode_ = 0600;
#endif
};

// Puts each file's text on the disk: where the file system is one known to
// put all its files there with one syncfs, once for all the files on it;
// each by itself (fsync) otherwise, or where that syncfs fails, to tell
// which. Gives for each file 0 or the error number of its failure.
void flush_together(std::span<NewFile* const> files, std::span<int> errors);

// Puts the names in a folder (the renames into it) on the disk.
void flush_folder(const std::string& folder) noexcept;

}  // namespace bvconv
