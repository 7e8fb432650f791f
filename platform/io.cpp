#include "platform/io.h"

#include <cerrno>
#include <climits>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::io {

#ifdef _WIN32

void use_binary_streams() noexcept {
    _setmode(input_fd, _O_BINARY);
    _setmode(output_fd, _O_BINARY);
    _setmode(message_fd, _O_BINARY);  // messages carry their own CRLF
}

std::optional<std::size_t> peek(int, char*, std::size_t) noexcept { return std::nullopt; }

ReadResult read_some(int fd, char* into, std::size_t size) noexcept {
    const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    const int got = _read(fd, into, count);
    if (got < 0) return {0, errno};
    return {static_cast<std::size_t>(got), 0};
}

int write_all(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
        const int put = _write(fd, data, count);
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

bool is_terminal(int fd) noexcept { return _isatty(fd) != 0; }

namespace {
bool disk_file_id(int fd, BY_HANDLE_FILE_INFORMATION& info) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
    return GetFileInformationByHandle(handle, &info) != 0;
}
bool same_disk_file(int a, int b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return disk_file_id(a, ia) && disk_file_id(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}
}  // namespace

bool same_regular_file(int a, int b) noexcept { return same_disk_file(a, b); }

std::optional<FileIdentity> file_identity(int fd) noexcept {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!disk_file_id(fd, info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Two console descriptors show on one console; pipes cannot be told apart
// here and count as different.
bool same_destination(int a, int b) noexcept { return (is_terminal(a) && is_terminal(b)) || same_disk_file(a, b); }

#else

void use_binary_streams() noexcept {}

std::optional<std::size_t> peek(int fd, char* into, std::size_t size) noexcept {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t part = pread(fd, into + got, size - got, at + static_cast<off_t>(got));
        if (part < 0 && errno == EINTR) continue;
        if (part < 0) return std::nullopt;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    return got;
}

ReadResult read_some(int fd, char* into, std::size_t size) noexcept {
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0) return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR) return {0, errno};
    }
}

int write_all(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return ENOSPC;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

bool is_terminal(int fd) noexcept { return isatty(fd) != 0; }

namespace {
bool same_object(int a, int b, struct stat& sa) {
    struct stat sb {};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}  // namespace

bool same_regular_file(int a, int b) noexcept {
    struct stat sa {};
    return same_object(a, b, sa) && S_ISREG(sa.st_mode);
}

bool same_destination(int a, int b) noexcept {
    struct stat sa {};
    return same_object(a, b, sa);
}

std::optional<FileIdentity> file_identity(int fd) noexcept {
    struct stat s {};
    if (fstat(fd, &s) != 0) return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(s.st_dev), static_cast<unsigned long long>(s.st_ino)};
}

#endif

#ifdef _WIN32
std::string error_text(int error) { return std::strerror(error); }  // a buffer for each thread
#else
namespace {
// strerror_r comes in two kinds: GNU's returns the text, POSIX's fills the
// buffer and returns 0.
[[maybe_unused]] const char* text_of(const char* text, const char*) { return text; }
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
}  // namespace

// From any thread (strerror's buffer may be shared).
std::string error_text(int error) {
    char buffer[256];
    return text_of(strerror_r(error, buffer, sizeof buffer), buffer);
}
#endif

}  // namespace platform::io
