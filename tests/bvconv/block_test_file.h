// For the tests of bvconv's blocks of input and output: bytes to put
// through, and a file of a test's Folder held open. POSIX only, as the
// threads these tests watch are.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "folder.h"

namespace bvconv_test {

inline std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The file at `path`, open with `flags` until the end of the scope.
class OpenFile {
public:
    OpenFile(const std::string& path, int flags) : fd_(open(path.c_str(), flags)) { EXPECT_GE(fd_, 0) << path; }
    ~OpenFile() {
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace bvconv_test
#endif
