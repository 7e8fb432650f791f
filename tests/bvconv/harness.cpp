#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bvconv_test {

const char* program() {
    const char* given = std::getenv("BVCONV_PROGRAM");
    return given != nullptr && *given != '\0' ? given : BVCONV_PROGRAM;
}

Result run_bvconv(Launch launch) {
    launch.argv.insert(launch.argv.begin(), program());
    return testing_support::run(launch);
}

Result run_with(std::vector<std::string> args, std::string input,
                std::vector<std::pair<std::string, std::string>> env) {
    Launch launch;
    launch.argv = std::move(args);
    launch.input = std::move(input);
    launch.env = std::move(env);
    return run_bvconv(std::move(launch));
}

void expect_clean_runs(std::span<const CleanRun> runs) {
    for (const CleanRun& run : runs) {
        std::string name;
        for (const auto& a : run.args) name += a + " ";
        SCOPED_TRACE(name + run.input);
        const Result result = run_with(run.args, run.input);
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_status, 0);
    }
}

std::array<MeasuredRun, 2> expect_bounded_memory(std::vector<std::string> args, const std::string& unit) {
    auto measured = [&](std::size_t bytes) {
        Launch launch;
        launch.argv = args;
        while (launch.input.size() < bytes) launch.input += unit;
        launch.measure_memory = true;
        MeasuredRun run{launch.input.size(), run_bvconv(std::move(launch))};
        EXPECT_EQ(run.result.exit_status, 0) << run.result.err.substr(0, 200);
        return run;
    };
    std::array<MeasuredRun, 2> runs = {measured(2 << 20), measured(40 << 20)};
    const long small = runs[0].result.peak_kib, large = runs[1].result.peak_kib;
    EXPECT_GT(small, 0) << "no memory figure";
    EXPECT_LT(large - small, 8 * 1024) << "KiB more for 40 MB than for 2 MB: " << small << " and " << large;
    return runs;
}

Folder::Folder(const std::string& parent) {
    std::string name = ((parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent)) /
                        "bvconv_test_XXXXXX")
                           .string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

Folder::~Folder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string Folder::write(const std::string& name, const std::string& content) const {
    const std::string path = *this / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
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
