/*
 * Makes a uniquely named directory, keeps its path for the file helpers and deletes the tree on
 * destruction.
 */
#include "folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bvconv_test {

Folder::Folder(const std::string& parent) {
    std::string name = ((parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent)) /
                        "bvconv_test_XXXXXX")
                           .string();
    // mkdtemp replaces the X's in name's own buffer, so path_ can take the name only after it
    // succeeds.
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

Folder::~Folder() {
    std::error_code ignored;
    // Without the owner's rights on the folder, which a test may have removed, remove_all could
    // not empty it. Errors are dropped, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string Folder::write(const std::string& name, const std::string& content) const {
    const std::string path = *this / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // The flush brings out a failed open or write now; the stream's destructor would hide it.
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string Folder::read(const std::string& name) const {
    std::ifstream file(*this / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace bvconv_test
