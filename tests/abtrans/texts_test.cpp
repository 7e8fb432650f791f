// Every text of the console program: its width in GBK bytes, and its GBK and
// UTF-8 forms saying the same thing.
#include "texts.h"

#include <gtest/gtest.h>

#include <string>

#include "contact.h"
#include "information_screens.h"
#include "support/text_encoding.h"

namespace {

using abtrans::Encoding;
using abtrans::Text;

struct Width {
    Text text;
    std::size_t gbk_bytes;
};

const Width widths[] = {
    {Text::banner_rule, 31},
    {Text::banner_name, 31},
    {Text::banner_version, 31},
    {Text::hint_bugs, 27},
    {Text::hint_commands, 38},
    {Text::identifier_prompt, 12},
    {Text::bv_prefix, 2},
    {Text::av_prefix, 2},
    {Text::error_line, 30},
    {Text::closing_prompt, 27},
    {Text::opening_rule, 32},
    {Text::mode_decoding, 17},
    {Text::mode_encoding, 17},
    {Text::trace_question, 25},
    {Text::trace_on, 18},
    {Text::trace_off, 18},
    {Text::closing_rule, 32},
    {Text::about_rule, 31},
    {Text::about_author, 11},
    {Text::about_contact, 10},
    {Text::about_number, 8 + std::string_view(ABTRANS_CONTACT_NUMBER).size()},
    {Text::about_email, 6 + std::string_view(ABTRANS_CONTACT_EMAIL).size()},
    {Text::screen_end_rule, 31},
    {Text::history_rule, 31},
    {Text::history_date_1_0_0, 15},
    {Text::history_note_1_0_0, 42},
    {Text::history_date_1_0_1, 14},
    {Text::history_note_1_0_1, 47},
    {Text::history_date_1_0_2, 14},
    {Text::history_note_1_0_2, 42},
    {Text::history_date_1_1_0, 15},
    {Text::history_note_1_1_0, 32},
    {Text::history_date_1_1_1, 15},
    {Text::history_note_1_1_1, 36},
    {Text::history_date_1_1_2, 15},
    {Text::history_note_1_1_2, 44},
    {Text::history_date_1_1_3, 15},
    {Text::history_note_1_1_3, 41},
};

TEST(Texts, EveryTextHasItsWidthInGbkBytes) {
    ASSERT_EQ(std::size(widths), abtrans::text_count) << "a text without a pinned width";
    for (const Width& w : widths) {
        EXPECT_EQ(abtrans::text_bytes(w.text, Encoding::gbk).size(), w.gbk_bytes) << abtrans::text_name(w.text);
    }
}

TEST(Texts, GbkAndUtf8FormsAreTheSameText) {
    for (std::size_t i = 0; i < abtrans::text_count; ++i) {
        const auto text = static_cast<Text>(i);
        const std::string gbk(abtrans::text_bytes(text, Encoding::gbk));
        const std::string utf8(abtrans::text_bytes(text, Encoding::utf8));
        EXPECT_EQ(testing_support::gbk_to_utf8(gbk), utf8) << abtrans::text_name(text);
    }
}

TEST(Texts, FullWidthPunctuationWhereItBelongs) {
    EXPECT_EQ(abtrans::text_bytes(Text::identifier_prompt, Encoding::utf8), "请输入番号：");
    EXPECT_EQ(abtrans::text_bytes(Text::trace_question, Encoding::utf8), "是否显示输出过程：（Y/N）");
    EXPECT_EQ(abtrans::text_bytes(Text::error_line, Encoding::utf8), "Err:您输入的番号不符合命名规则");
    EXPECT_EQ(abtrans::text_bytes(Text::history_note_1_0_0, Encoding::utf8),
              "Version 1.0.0 创建项目，初步完成BV转AV功能");
}

TEST(Texts, ScreensCloseWithTheBannerRule) {
    EXPECT_EQ(abtrans::text_bytes(abtrans::about_screen.back(), Encoding::gbk), std::string(31, '-'));
    EXPECT_EQ(abtrans::text_bytes(abtrans::history_screen.back(), Encoding::gbk), std::string(31, '-'));
    EXPECT_EQ(abtrans::text_bytes(Text::banner_rule, Encoding::gbk), std::string(31, '-'));
}

}  // namespace
