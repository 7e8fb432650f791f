// The two information screens, as the lines they show, in order.
#pragma once

#include <array>
#include <string_view>

#include "texts.h"
#include "token.h"

namespace abtrans {

inline constexpr std::string_view about_command = "aboutme";
inline constexpr std::string_view history_command = "updatehistory";

inline constexpr std::array about_screen = {
    Text::about_rule,   Text::about_author, Text::about_contact,
    Text::about_number, Text::about_email,  Text::screen_end_rule,
};

inline constexpr std::array history_screen = {
    Text::history_rule,       Text::history_date_1_0_0, Text::history_note_1_0_0, Text::history_date_1_0_1,
    Text::history_note_1_0_1, Text::history_date_1_0_2, Text::history_note_1_0_2, Text::history_date_1_1_0,
    Text::history_note_1_1_0, Text::history_date_1_1_1, Text::history_note_1_1_1, Text::history_date_1_1_2,
    Text::history_note_1_1_2, Text::history_date_1_1_3, Text::history_note_1_1_3, Text::screen_end_rule,
};

// A token that can equal a command word is kept whole.
static_assert(about_command.size() <= Token::whole_capacity && history_command.size() <= Token::whole_capacity);

static_assert(about_screen.size() == 6);
static_assert(history_screen.size() == 16);

}  // namespace abtrans
