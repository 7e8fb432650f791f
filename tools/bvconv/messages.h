// Messages on standard error, gathered and written in blocks: a file of a
// million bad lines costs no more system calls than its output does. When
// standard output and standard error go to one place (one terminal, or
// 2>&1), messages are put into the output itself, so each stands between
// the output lines it belongs between.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "bvid/text.h"
#include "output_buffer.h"

namespace bvconv {

// What a message shows of a bad input: at most this many bytes of it, each
// character that is valid in the encoding as itself, each byte of a control
// character (a control byte, a C1 control, a bidirectional control U+202A
// to U+202E or U+2066 to U+2069) or of text that is not valid as \xHH, a
// backslash as \\.
inline constexpr std::size_t max_shown_length = 60;
[[nodiscard]] std::string shown(std::string_view text, bvid::TextEncoding encoding);
// The same of an input of whole_length bytes of which text is the start.
[[nodiscard]] std::string shown(std::string_view text, unsigned long long whole_length, bvid::TextEncoding encoding);
// A file's name as a message shows it: whole, each character valid in the
// encoding as itself, a backslash too (Windows separates folders with it),
// each byte of a control character or of text that is not valid as \xHH.
[[nodiscard]] std::string shown_name(std::string_view name, bvid::TextEncoding encoding);

class Messages {
public:
    // With share_output, messages go into output; otherwise into a buffer
    // of their own for standard error. Input is shown as text in encoding.
    Messages(OutputBuffer& output, bool share_output, bvid::TextEncoding encoding);
    // Messages as `like` says them (its encoding and input), kept in `kept`
    // instead, for like.say_kept() to say later; once more than
    // kept_at_most bytes are kept, pass_on() is called to say them.
    Messages(const Messages& like, std::string& kept, std::function<void()> pass_on);
    static constexpr std::size_t kept_at_most = 64 * 1024;
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    // "bvconv: WHERE: "TEXT": REASON", TEXT as shown().
    void report(std::string_view where, std::string_view text, std::string_view reason);
    // The same of an input of whole_length bytes, of which only the start is at hand.
    void report(std::string_view where, std::string_view start, unsigned long long whole_length,
                std::string_view reason);
    [[nodiscard]] std::string shown(std::string_view text) const { return bvconv::shown(text, encoding_); }
    // The one character of text that starts at `at`, as shown().
    [[nodiscard]] std::string shown_character(std::string_view text, std::size_t at) const;
    // "bvconv: MESSAGE", or "bvconv: SOURCE: MESSAGE" while reading a named input.
    void say(std::string_view message);
    // The input the next messages are about: a file's name (in the user's
    // character set, shown as shown_name() shows it), or none.
    void set_source(std::string_view name);

    // Says the messages another Messages kept, and empties `kept`.
    void say_kept(std::string& kept);
    // Whether messages go into the output, between its lines.
    [[nodiscard]] bool shares_output() const noexcept { return &destination_ != &own_; }

    // Writes out the messages waiting in their own buffer.
    void write_out() noexcept;

private:
    std::string* kept_ = nullptr;
    std::function<void()> pass_on_kept_;
    OutputBuffer own_;
    OutputBuffer& destination_;
    bvid::TextEncoding encoding_;
    bvid::TextEncoding names_encoding_;
    std::string source_;
};

}  // namespace bvconv
