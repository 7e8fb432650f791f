// The console converter: one identifier per run, AV number to BV id or back.
#include <optional>
#include <span>

#include "console.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"
#include "information_screens.h"
#include "num.h"

namespace {

using namespace abtrans;

void write_lines(std::span<const Text> lines) {
    for (const Text line : lines) console::write_line(line);
}

void ask_for_identifier() {
    console::write(Text::identifier_prompt);
    console::read_token(num);
}

// Shows a screen when num is its command word, then asks again.
void offer_screen(std::string_view command, std::span<const Text> screen) {
    if (num != command) return;
    write_lines(screen);
    ask_for_identifier();
}

void convert_av_number() {
    const std::optional<std::array<char, 10>> symbols = abtrans::abtrans();
    if (!symbols) {
        console::write_line(Text::error_line);
        return;
    }
    console::write(Text::bv_prefix);
    console::write_line(std::string_view(symbols->data(), symbols->size()));
}

void convert_bv_id() {
    const std::optional<std::uint64_t> av = batrans();
    if (!av) {
        console::write_line(Text::error_line);
        return;
    }
    console::write(Text::av_prefix);
    console::write(*av);
    console::end_line();
}

}  // namespace

int main() {
    console::start();
    write_lines(std::array{Text::banner_rule, Text::banner_name, Text::banner_version, Text::banner_rule,
                           Text::hint_bugs, Text::hint_commands});
    ask_for_identifier();

    offer_screen(about_command, about_screen);
    offer_screen(history_command, history_screen);

    const char first = num.empty() ? '\0' : num.front();
    if (first == 'a' || first == 'A')
        convert_av_number();
    else if (first == 'b' || first == 'B')
        convert_bv_id();
    else
        console::write_line(Text::error_line);

    console::write_line(Text::closing_prompt);
    console::read_token(num);  // the closing pause; the token is not used
    return 0;
}
