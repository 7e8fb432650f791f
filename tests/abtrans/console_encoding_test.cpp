// Which character set the console program writes when the user's locale is
// not installed: the one its name says.
#include "console_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using abtrans::Encoding;
using abtrans::console::character_locale_name;
using abtrans::console::encoding_of_locale_name;

TEST(ConsoleEncoding, LocaleNamesThatMeanUtf8) {
    const std::pair<std::string, Encoding> names[] = {
        {"zh_CN.UTF-8", Encoding::utf8},
        {"en_US.UTF-8", Encoding::utf8},
        {"en_US.utf8", Encoding::utf8},
        {"C.UTF-8", Encoding::utf8},
        {"UTF-8", Encoding::utf8},
        {"zh_CN.GBK", Encoding::gbk},
        {"zh_CN.GB18030", Encoding::gbk},
        {"zh_CN", Encoding::gbk},
        {"en_US.ISO-8859-1", Encoding::gbk},
        {"C", Encoding::gbk},
        {"POSIX", Encoding::gbk},
        {"", Encoding::gbk},
        {"utf8", Encoding::gbk},
        {"UTF-8.en_US", Encoding::gbk},
        {"en_US.UTF-8x", Encoding::gbk},
        {"en_US.UTF8", Encoding::gbk},
    };
    for (const auto& [name, encoding] : names) EXPECT_EQ(encoding_of_locale_name(name), encoding) << name;
}

// Sets the three variables for the test's lifetime and restores them after.
class LocaleVariables : public testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(names_); ++i) {
            const char* value = std::getenv(names_[i]);
            if (value != nullptr) saved_[i] = value;
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(names_); ++i) set(names_[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    static constexpr const char* names_[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> saved_[3];
};

TEST_F(LocaleVariables, FirstOfLcAllLcCtypeAndLangThatIsSetAndNotEmpty) {
    using Value = std::optional<std::string>;
    struct Case {
        Value lc_all, lc_ctype, lang;
        std::string name;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {std::nullopt, "UTF-8", "zh_CN.GBK", "UTF-8"},
        {"C", "UTF-8", "zh_CN.UTF-8", "C"},
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},
        {"", std::nullopt, "", ""},
        {"en_US.utf8", std::nullopt, "C", "en_US.utf8"},
    };
    for (const Case& c : cases) {
        set("LC_ALL", c.lc_all);
        set("LC_CTYPE", c.lc_ctype);
        set("LANG", c.lang);
        EXPECT_EQ(character_locale_name(), c.name) << c.lc_all.value_or("(unset)") << " "
                                                    << c.lc_ctype.value_or("(unset)") << " "
                                                    << c.lang.value_or("(unset)");
    }
}

}  // namespace
