#include "messages.h"

#include "platform_io.h"

namespace bvconv {

std::string shown(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    const std::size_t limit = text.size() > max_shown_length ? max_shown_length : text.size();
    for (std::size_t i = 0; i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 15];
        } else {
            result += static_cast<char>(c);
        }
    }
    if (limit < text.size()) result += "... (" + std::to_string(text.size()) + " bytes)";
    return result;
}

Messages::Messages(OutputBuffer& output, bool share_output)
    : own_(io::message_fd, share_output ? 0 : 64 * 1024, 1024), destination_(share_output ? output : own_) {}

void Messages::report(std::string_view where, std::string_view text, std::string_view reason) {
    std::string message;
    message.reserve(where.size() + reason.size() + 4 * max_shown_length + 32);
    message += where;
    message += ": \"";
    message += shown(text);
    message += "\": ";
    message += reason;
    say(message);
}

void Messages::say(std::string_view message) {
    destination_.append("bvconv: ");
    destination_.append(message);
    destination_.append(io::line_end);
    if (&destination_ == &own_) own_.write_if_full();
}

void Messages::write_out() noexcept { own_.write_out(); }

}  // namespace bvconv
