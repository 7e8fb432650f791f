// The character set both programs read from a locale or a code page.
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace {

using platform::Charset;

// A name must match as a whole once case, hyphens and underscores are set aside: "gb_2312" and
// "GB2312" agree, while "GB" and "GBKX" give nothing, so matching by prefix would fail here. "-"
// has nothing left after that and gives nullopt like the empty name.
TEST(Charset, NamesIgnoreCaseHyphensAndUnderscores) {
    const std::pair<std::string, std::optional<Charset>> names[] = {
        {"UTF-8", Charset::utf8},     {"utf8", Charset::utf8},
        {"Utf_8", Charset::utf8},     {"UTF8", Charset::utf8},
        {"GBK", Charset::gbk},        {"gbk", Charset::gbk},
        {"CP936", Charset::gbk},      {"GB2312", Charset::gbk},
        {"gb_2312", Charset::gbk},    {"GB18030", Charset::gbk},
        {"big5", Charset::big5},      {"BIG5-HKSCS", Charset::big5},
        {"cp950", Charset::big5},     {"Shift_JIS", Charset::shift_jis},
        {"SJIS", Charset::shift_jis}, {"cp932", Charset::shift_jis},
        {"uhc", Charset::uhc},        {"CP949", Charset::uhc},
        {"EUC-KR", Charset::uhc},     {"euckr", Charset::uhc},
        {"", std::nullopt},           {"ISO-8859-1", std::nullopt},
        {"UTF-16", std::nullopt},     {"GB", std::nullopt},
        {"GBKX", std::nullopt},       {"EUC-JP", std::nullopt},
        {"-", std::nullopt},
    };
    // A failed row prints its name and the loop goes on, so one run shows each row that is wrong.
    for (const auto& [name, charset] : names) EXPECT_EQ(platform::charset_named(name), charset) << name;
}

// Unlike charset_named, this lookup gives a charset for each row, with UTF-8 to fall back on. A
// name without a dot is itself tried as a charset, so "GBK" gives gbk, but what follows an @ is
// not: "zh_CN@GBK" stays UTF-8.
TEST(Charset, LocaleNamesGiveTheCharsetAfterTheDotWithoutModifier) {
    const std::pair<std::string, Charset> names[] = {
        {"zh_CN.UTF-8", Charset::utf8},
        {"en_US.UTF8", Charset::utf8},
        {"zh_CN.utf-8", Charset::utf8},
        {"sr_RS.UTF-8@latin", Charset::utf8},
        {"UTF-8", Charset::utf8},
        {"zh_CN.GBK", Charset::gbk},
        {"zh_CN.gb18030", Charset::gbk},
        {"zh_CN.GB2312@stroke", Charset::gbk},
        {"GBK", Charset::gbk},
        {"zh_TW.BIG5", Charset::big5},
        {"ja_JP.SJIS", Charset::shift_jis},
        {"ko_KR.EUC-KR", Charset::uhc},
        // No locale, or one that names no character set known here: UTF-8.
        {"", Charset::utf8},
        {"C", Charset::utf8},
        {"POSIX", Charset::utf8},
        {"zh_CN", Charset::utf8},
        {"en_US.ISO-8859-1", Charset::utf8},
        {"de_DE@euro", Charset::utf8},
        {"zh_CN@GBK", Charset::utf8},
    };
    for (const auto& [name, charset] : names) EXPECT_EQ(platform::charset_of_locale_name(name), charset) << name;
}

// An unknown code page such as 1252 gives nullopt, not the UTF-8 that an unknown locale name gets.
TEST(Charset, CodePages) {
    const std::pair<unsigned, std::optional<Charset>> code_pages[] = {
        {65001, Charset::utf8}, {936, Charset::gbk},  {950, Charset::big5}, {932, Charset::shift_jis},
        {949, Charset::uhc},    {1252, std::nullopt}, {437, std::nullopt},
    };
    for (const auto& [code_page, charset] : code_pages)
        EXPECT_EQ(platform::charset_of_code_page(code_page), charset) << code_page;
}

// Sets the three variables for the test's lifetime and restores them after.
class LocaleVariables : public testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(names_); ++i) {
            const char* value = std::getenv(names_[i]);
            // Copied into a string, since the pointer from getenv may not outlast the test's
            // setenv calls. A variable that was not set leaves nullopt, which TearDown turns back
            // into unset.
            if (value != nullptr) saved_[i] = value;
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(names_); ++i) set(names_[i], saved_[i]);
    }
    // nullopt removes the variable and an empty string sets it to empty; the cases below need the
    // two kept apart.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    static constexpr const char* names_[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // Slot i belongs to names_[i], so a further name needs a further slot.
    std::optional<std::string> saved_[3];
};

// A set "C" wins over the variables after it, while an empty value is passed over like an unset
// one.
TEST_F(LocaleVariables, FirstOfLcAllLcCtypeAndLangThatIsSetAndNotEmpty) {
    using Value = std::optional<std::string>;
    struct Case {
        Value lc_all, lc_ctype, lang;
        std::string name;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},  {std::nullopt, std::nullopt, "zh_CN.UTF-8", "zh_CN.UTF-8"},
        {std::nullopt, "UTF-8", "zh_CN.GBK", "UTF-8"},   {"C", "UTF-8", "zh_CN.UTF-8", "C"},
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},          {"", std::nullopt, "", ""},
        {"en_US.utf8", std::nullopt, "C", "en_US.utf8"},
    };
    // Each row sets or unsets all three, so nothing of the row before or of the caller's
    // environment reaches it.
    for (const Case& c : cases) {
        set("LC_ALL", c.lc_all);
        set("LC_CTYPE", c.lc_ctype);
        set("LANG", c.lang);
        EXPECT_EQ(platform::locale_name_from_environment(), c.name)
            << c.lc_all.value_or("(unset)") << " " << c.lc_ctype.value_or("(unset)") << " "
            << c.lang.value_or("(unset)");
    }
}

}  // namespace
