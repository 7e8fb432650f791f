// Files for the tests of bvconv's blocks of input and output: bytes to put
// through, and a file in the test folder that holds them, open, removed at
// the end of the scope. POSIX only, as the threads these tests watch are.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace bvconv_test {

inline std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A file named `name` in the test folder that holds `content`, open with
// `flags` (O_RDONLY to be read, O_WRONLY to be written from its start).
class BlockTestFile {
public:
    BlockTestFile(const char* name, int flags, const std::string& content = {}) : path_(testing::TempDir() + name) {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << content;
            EXPECT_TRUE(out.good()) << path_;
        }
        fd_ = open(path_.c_str(), flags);
        EXPECT_GE(fd_, 0) << path_;
    }
    ~BlockTestFile() {
        close(fd_);
        std::remove(path_.c_str());
    }
    BlockTestFile(const BlockTestFile&) = delete;
    BlockTestFile& operator=(const BlockTestFile&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    // What the file holds now, read by its name.
    [[nodiscard]] std::string content() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace bvconv_test
#endif
