// The program's output encoding for a user's locale settings, with nothing
// else in the environment. A locale that is not installed on this machine
// still names the character set of the user's terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace {

using testing_support::run_process;

const std::string dialogue = "av170001 n x\n";

std::string output_in(const char* installed_locale) {
    return run_process({ABTRANS_PROGRAM}, dialogue, {{"LC_ALL", installed_locale}}).out;
}

struct Environment {
    std::vector<std::string> settings;
    bool utf8;
};

TEST(LocaleFallback, EncodingFollowsTheLocaleNamesInTheEnvironment) {
    const std::string utf8 = output_in("C.UTF-8");
    const std::string gbk = output_in("C");
    ASSERT_NE(utf8, gbk);
    const Environment environments[] = {
        {{}, false},
        {{"LANG=zh_CN.UTF-8"}, true},
        {{"LANG=en_US.UTF-8"}, true},
        {{"LANG=zh_CN.utf8"}, true},
        {{"LC_CTYPE=UTF-8"}, true},
        {{"LANG=C.UTF-8"}, true},
        {{"LANG=zh_CN.GBK"}, false},
        {{"LANG=zh_CN.GB18030"}, false},
        {{"LANG=zh_CN"}, false},
        {{"LC_CTYPE=zh_CN.UTF-8", "LANG=zh_CN.GBK"}, true},
        {{"LC_CTYPE=zh_CN.GBK", "LANG=zh_CN.UTF-8"}, false},
        {{"LC_ALL=zh_CN.UTF-8", "LANG=C"}, true},
        {{"LC_ALL=en_US.ISO-8859-1", "LANG=C.UTF-8"}, false},
        {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.UTF-8"}, true},
        {{"LC_ALL=C", "LANG=zh_CN.UTF-8"}, false},  // an installed locale is asked
        {{"LC_ALL=POSIX", "LC_CTYPE=UTF-8"}, false},
    };
    for (const Environment& environment : environments) {
        std::vector<std::string> argv = {"env", "-i"};
        std::string shown;
        for (const std::string& setting : environment.settings) {
            argv.push_back(setting);
            shown += setting + " ";
        }
        argv.push_back(ABTRANS_PROGRAM);
        SCOPED_TRACE(shown);
        const auto result = run_process(argv, dialogue);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.out == (environment.utf8 ? utf8 : gbk))
            << "expected " << (environment.utf8 ? "UTF-8" : "GBK");
    }
}

}  // namespace
