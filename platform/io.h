// The few operating-system calls both programs need, on file descriptors:
// reading what is available, writing everything, telling what a descriptor
// is; line ends and binary streams. POSIX and Windows.
#pragma once

#include <fcntl.h>

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::io {

inline constexpr int input_fd = 0;
inline constexpr int output_fd = 1;
inline constexpr int message_fd = 2;

#ifdef _WIN32
inline constexpr std::string_view line_end = "\r\n";
#else
inline constexpr std::string_view line_end = "\n";
#endif

// What every file the programs open takes beside its access mode: its bytes
// as they are (Windows), and no inheritance by programs started (elsewhere).
#ifdef _WIN32
inline constexpr int open_flags = O_BINARY;
#else
inline constexpr int open_flags = O_CLOEXEC;
#endif

// Standard input and output as bytes, with no translation of line ends or
// end-of-file bytes (Windows; nothing to do elsewhere).
void use_binary_streams() noexcept;

struct ReadResult {
    std::size_t size = 0;  // bytes read; 0 with error 0 at the end of input
    int error = 0;         // errno of a failed read
};

// Reads what is available, up to size bytes, waiting only when nothing is.
[[nodiscard]] ReadResult read_some(int fd, char* into, std::size_t size) noexcept;

// Up to size bytes from the descriptor's offset on, read without moving
// it (pread), as many as there are: for a look ahead at a file. Nothing
// where that cannot be done (a pipe, Windows) or a read fails.
[[nodiscard]] std::optional<std::size_t> peek(int fd, char* into, std::size_t size) noexcept;

// Writes all size bytes; 0 when they were written, else the errno of the
// failure.
[[nodiscard]] int write_all(int fd, const char* data, std::size_t size) noexcept;

[[nodiscard]] bool is_terminal(int fd) noexcept;

// True when both descriptors are the same regular file: reading one while
// writing the other would read what was just written.
[[nodiscard]] bool same_regular_file(int a, int b) noexcept;

// True when what is written through either descriptor lands in the same
// place (one terminal, pipe or file), so the order of writes to the two shows.
[[nodiscard]] bool same_destination(int a, int b) noexcept;

// What tells a file on a disk from every other: its device (Windows: its
// volume) and its number there (inode; Windows: file index). Two names of
// one file (hard links) give the same.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long number = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file open as fd; nothing where fd is no file on a disk.
[[nodiscard]] std::optional<FileIdentity> file_identity(int fd) noexcept;

// The system's text for an errno value.
[[nodiscard]] std::string error_text(int error);

}  // namespace platform::io
