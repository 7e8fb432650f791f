#include "conversion/run_frame.h"

#include "console.h"

namespace abtrans {

bool is_trace_answer(std::string_view answer) noexcept { return answer == "Y" || answer == "y"; }

int beginparse(Text mode_line) {
    console::write_line(Text::opening_rule);
    console::write_line(mode_line);
    console::write(Text::trace_question);
    Token addi;
    console::read_token(addi);
    if (addi.is_whole() && is_trace_answer(addi.conversion_text())) {
        console::write_line(Text::trace_on);
        return 1;
    }
    console::write_line(Text::trace_off);
    return 0;
}

void endparse() { console::write_line(Text::closing_rule); }

}  // namespace abtrans
