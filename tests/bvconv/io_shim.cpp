// Preloaded into bvconv by the tests (LD_PRELOAD) to make standard input,
// files or flushes fail, and to count writes and flushes.
//
// BVCONV_SHIM_READS=TEXT: the first read of standard input returns TEXT,
// every later one fails with EIO.
// BVCONV_SHIM_FILE_READS=N: the first N reads (read or pread) of
// descriptors above 2 (the files it opens) work, every later one fails with
// EIO.
// BVCONV_SHIM_FAIL_AT=N: reads (read or pread) of standard input and of
// descriptors above 2 give the bytes before file offset N, and a read at N
// or after fails with EIO, as at a bad sector.
// BVCONV_SHIM_COUNT_WRITES=FILE: at exit, the number of write calls on
// standard error is written to FILE.
// BVCONV_SHIM_AT_FLUSH=COMMAND: the first fsync, fdatasync or syncfs runs
// the shell command COMMAND before it flushes, as another program writing
// to a file while bvconv waits for the disk.
// BVCONV_SHIM_COUNT_FLUSHES=FILE: at exit, the number of fsync, fdatasync
// and syncfs calls is written to FILE.
// BVCONV_SHIM_FAILED_FLUSH=N: every syncfs fails with EIO, and so does the
// Nth fsync or fdatasync.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using read_function = ssize_t (*)(int, void*, size_t);
using write_function = ssize_t (*)(int, const void*, size_t);

read_function real_read() { return reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read")); }
write_function real_write() { return reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write")); }

bool first_read_done = false;
long file_reads = 0;
long error_writes = 0;
long flushes = 0;
long file_flushes = 0;  // fsync and fdatasync

void write_count(const char* variable, long count) {
    const char* file = std::getenv(variable);
    if (file == nullptr) return;
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%ld", count);
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    real_write()(fd, text, static_cast<size_t>(size));
    close(fd);
}

struct Report {
    ~Report() {
        write_count("BVCONV_SHIM_COUNT_WRITES", error_writes);
        write_count("BVCONV_SHIM_COUNT_FLUSHES", flushes);
    }
} report;

// Whether this read of fd is one to fail.
bool file_read_fails(int fd) {
    if (fd <= 2) return false;
    const char* limit = std::getenv("BVCONV_SHIM_FILE_READS");
    return limit != nullptr && __atomic_add_fetch(&file_reads, 1, __ATOMIC_SEQ_CST) > std::atol(limit);
}

}  // namespace

// The bytes a read of size bytes at `at` may give under BVCONV_SHIM_FAIL_AT
// (all of them without it); -1 when it fails.
ssize_t before_bad_place(int fd, off_t at, size_t size) {
    const char* place = std::getenv("BVCONV_SHIM_FAIL_AT");
    if (place == nullptr || fd == 1 || fd == 2) return static_cast<ssize_t>(size);
    const off_t bad = std::atol(place);
    if (at >= bad) return -1;
    return static_cast<ssize_t>(static_cast<off_t>(size) < bad - at ? static_cast<off_t>(size) : bad - at);
}

extern "C" ssize_t pread(int fd, void* into, size_t size, off_t at) {
    const ssize_t allowed = before_bad_place(fd, at, size);
    if (file_read_fails(fd) || allowed < 0) {
        errno = EIO;
        return -1;
    }
    size = static_cast<size_t>(allowed);
    using pread_function = ssize_t (*)(int, void*, size_t, off_t);
    return reinterpret_cast<pread_function>(dlsym(RTLD_NEXT, "pread"))(fd, into, size, at);
}
extern "C" ssize_t pread64(int fd, void* into, size_t size, off64_t at) { return pread(fd, into, size, at); }

extern "C" ssize_t read(int fd, void* into, size_t size) {
    const off_t at = std::getenv("BVCONV_SHIM_FAIL_AT") != nullptr ? lseek(fd, 0, SEEK_CUR) : 0;
    const ssize_t allowed = at < 0 ? static_cast<ssize_t>(size) : before_bad_place(fd, at, size);
    if (file_read_fails(fd) || allowed < 0) {
        errno = EIO;
        return -1;
    }
    size = static_cast<size_t>(allowed);
    const char* text = std::getenv("BVCONV_SHIM_READS");
    if (fd != 0 || text == nullptr) return real_read()(fd, into, size);
    if (first_read_done) {
        errno = EIO;
        return -1;
    }
    first_read_done = true;
    const size_t length = std::strlen(text) < size ? std::strlen(text) : size;
    std::memcpy(into, text, length);
    return static_cast<ssize_t>(length);
}

namespace {
void run_at_first_flush() {
    const char* command = std::getenv("BVCONV_SHIM_AT_FLUSH");
    if (command == nullptr) return;
    const std::string text = command;
    unsetenv("BVCONV_SHIM_AT_FLUSH");  // not again, nor in the command's own processes
    if (std::system(text.c_str()) != 0) std::fprintf(stderr, "io_shim: %s failed\n", text.c_str());
}

// A flush of fd by the real function `name`, unless it is to fail.
int flush(const char* name, int fd, bool of_one_file) {
    run_at_first_flush();
    ++flushes;
    const char* failed = std::getenv("BVCONV_SHIM_FAILED_FLUSH");
    if (failed != nullptr && (of_one_file ? ++file_flushes == std::atol(failed) : true)) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, name))(fd);
}
}  // namespace

extern "C" int fsync(int fd) { return flush("fsync", fd, true); }
extern "C" int fdatasync(int fd) { return flush("fdatasync", fd, true); }
extern "C" int syncfs(int fd) { return flush("syncfs", fd, false); }

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (fd == 2) ++error_writes;
    return real_write()(fd, data, size);
}
