// Files under test, in a folder of their own: for the tests of the program
// and of its blocks of input and output alike.
#pragma once

#include <string>
#include <vector>

namespace bvconv_test {

// A folder of its own for files under test, removed with its contents at
// the end of the scope.
class Folder {
public:
    // In the system's folder for temporary files, or in `parent`.
    explicit Folder(const std::string& parent = "");
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path of `name` inside it.
    [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (returning its path) or reads one.
    std::string write(const std::string& name, const std::string& content) const;
    [[nodiscard]] std::string read(const std::string& name) const;
    // The names in it, sorted: a temporary file left behind shows here.
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::string path_;
};

}  // namespace bvconv_test
