#include "messages.h"

#include "platform/io.h"
#include "text_encodings.h"

namespace bvconv {

std::string shown(std::string_view text, bvid::TextEncoding encoding) { return shown(text, text.size(), encoding); }

std::string shown(std::string_view text, unsigned long long whole_length, bvid::TextEncoding encoding) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    const std::size_t limit = text.size() > max_shown_length ? max_shown_length : text.size();
    std::size_t i = 0;
    while (i < limit) {
        const std::size_t length = shown_character_length(text, i, encoding);
        if (length != 0 && i + length > limit) break;  // no character is cut in half
        if (text[i] == '\\') {
            result += "\\\\";
        } else if (length != 0) {
            result += text.substr(i, length);
        } else {
            const auto c = static_cast<unsigned char>(text[i]);
            result += "\\x";
            result += hex[c >> 4];
            result += hex[c & 15];
        }
        i += length != 0 ? length : 1;
    }
    if (limit < whole_length)
        result += "... (" + std::to_string(whole_length) + " bytes)";
    else if (i < limit)
        result += "...";
    return result;
}

Messages::Messages(OutputBuffer& output, bool share_output, bvid::TextEncoding encoding)
    : own_(platform::io::message_fd, share_output ? 0 : 64 * 1024, 1024),
      destination_(share_output ? output : own_),
      encoding_(encoding) {}

std::string Messages::shown_character(std::string_view text, std::size_t at) const {
    const std::size_t length = shown_character_length(text, at, encoding_);
    return shown(text.substr(at, length == 0 ? 1 : length));
}

void Messages::report(std::string_view where, std::string_view text, std::string_view reason) {
    report(where, text, text.size(), reason);
}

void Messages::report(std::string_view where, std::string_view start, unsigned long long whole_length,
                      std::string_view reason) {
    std::string message;
    message.reserve(where.size() + reason.size() + 4 * max_shown_length + 48);
    message += where;
    message += ": \"";
    message += bvconv::shown(start, whole_length, encoding_);
    message += "\": ";
    message += reason;
    say(message);
}

void Messages::say(std::string_view message) {
    destination_.append("bvconv: ");
    if (!source_.empty()) {
        destination_.append(source_);
        destination_.append(": ");
    }
    destination_.append(message);
    destination_.append(platform::io::line_end);
    if (&destination_ == &own_) own_.write_if_full();
}

void Messages::write_out() noexcept { own_.write_out(); }

}  // namespace bvconv
