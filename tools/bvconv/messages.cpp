#include "messages.h"

#include <utility>

#include "platform/io.h"
#include "text_encodings.h"

namespace bvconv {

namespace {

// The place of a four-byte GB 18030 character in the order of all of them.
constexpr unsigned gb18030_index(std::string_view c) noexcept {
    const auto byte = [c](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(c[i])); };
    return (((byte(0) - 0x81) * 10 + byte(1) - 0x30) * 126 + byte(2) - 0x81) * 10 + byte(3) - 0x30;
}

// Valid characters that a terminal acts on rather than shows, beyond the
// control bytes shown_character_length already leaves out: the
// bidirectional embedding, override and isolate controls (U+202A to U+202E,
// U+2066 to U+2069), which would turn the rest of a message line around, in
// UTF-8 and in GB 18030 (read as gbk); and GB 18030's four-byte forms of the
// C1 controls (U+0080 to U+009F). Big5, Shift_JIS and UHC have none of them.
bool is_control(std::string_view c, bvid::TextEncoding encoding) noexcept {
    const auto byte = [c](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    if (encoding == bvid::TextEncoding::utf8 && c.size() == 3 && byte(0) == 0xE2)
        return (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
               (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
    if (encoding == bvid::TextEncoding::gbk && c.size() == 4) {
        // U+0080 to U+009F, U+202A to U+202E and U+2066 to U+2069: each a
        // run of consecutive four-byte characters.
        const unsigned index = gb18030_index(c);
        const auto between = [index](std::string_view first, std::string_view last) {
            return index >= gb18030_index(first) && index <= gb18030_index(last);
        };
        return between("\x81\x30\x81\x30", "\x81\x30\x84\x31") || between("\x81\x36\xA6\x37", "\x81\x36\xA7\x31") ||
               between("\x81\x36\xAC\x32", "\x81\x36\xAC\x35");
    }
    return false;
}

// Appends the characters of text that end within its first `limit` bytes,
// as shown() shows them; a backslash is doubled when double_backslash is
// set. Returns the length of what it showed.
std::size_t append_shown(std::string& result, std::string_view text, std::size_t limit, bvid::TextEncoding encoding,
                         bool double_backslash) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t i = 0;
    while (i < limit) {
        std::size_t length = shown_character_length(text, i, encoding);
        if (length != 0 && i + length > limit) break;  // no character is cut in half
        const bool as_itself = length != 0 && !is_control(text.substr(i, length), encoding);
        if (length == 0) length = 1;
        if (text[i] == '\\' && double_backslash) {
            result += "\\\\";
        } else if (as_itself) {
            result += text.substr(i, length);
        } else {
            for (const char byte : text.substr(i, length)) {
                const auto c = static_cast<unsigned char>(byte);
                result += "\\x";
                result += hex[c >> 4];
                result += hex[c & 15];
            }
        }
        i += length;
    }
    return i;
}

}  // namespace

std::string shown(std::string_view text, bvid::TextEncoding encoding) { return shown(text, text.size(), encoding); }

std::string shown(std::string_view text, unsigned long long whole_length, bvid::TextEncoding encoding) {
    std::string result;
    const std::size_t limit = text.size() > max_shown_length ? max_shown_length : text.size();
    const std::size_t shown_length = append_shown(result, text, limit, encoding, true);
    if (limit < whole_length)
        result += "... (" + std::to_string(whole_length) + " bytes)";
    else if (shown_length < limit)
        result += "...";
    return result;
}

std::string shown_name(std::string_view name, bvid::TextEncoding encoding) {
    std::string result;
    append_shown(result, name, name.size(), encoding, false);
    return result;
}

Messages::Messages(OutputBuffer& output, bool share_output, bvid::TextEncoding encoding)
    : own_(platform::io::message_fd, share_output ? 0 : 64 * 1024, 1024),
      destination_(share_output ? output : own_),
      encoding_(encoding),
      names_encoding_(system_text_encoding()) {}

Messages::Messages(const Messages& like, std::string& kept, std::function<void()> pass_on)
    : kept_(&kept),
      pass_on_kept_(std::move(pass_on)),
      own_(platform::io::message_fd, 0, 0),
      destination_(own_),
      encoding_(like.encoding_),
      names_encoding_(like.names_encoding_),
      source_(like.source_) {}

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
    // Into the kept text, or into the destination.
    const auto put = [this](std::string_view part) {
        if (kept_ != nullptr)
            kept_->append(part);
        else
            destination_.append(part);
    };
    put("bvconv: ");
    if (!source_.empty()) {
        put(source_);
        put(": ");
    }
    put(message);
    put(platform::io::line_end);
    if (kept_ != nullptr) {
        if (kept_->size() > kept_at_most) pass_on_kept_();
    } else if (&destination_ == &own_) {
        own_.write_if_full();
    }
}

void Messages::set_source(std::string_view name) { source_ = shown_name(name, names_encoding_); }

void Messages::say_kept(std::string& kept) {
    destination_.append(kept);
    if (&destination_ == &own_) own_.write_if_full();
    kept.clear();
}

void Messages::write_out() noexcept { own_.write_out(); }

}  // namespace bvconv
