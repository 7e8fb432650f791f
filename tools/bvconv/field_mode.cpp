#include "field_mode.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch_converter.h"
#include "input_reader.h"
#include "platform/io.h"
#include "stream_step.h"

namespace bvconv {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_blank_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads records byte by byte, copying everything but the chosen field,
// which it gathers and converts at its end.
class FieldStream {
public:
    FieldStream(const FieldFormat& format, OutputBuffer& out, Messages& messages)
        : format_(format), out_(out), messages_(messages), in_header_(format.header) {}

    InputResult run(int fd);

private:
    enum class State {
        field_start,  // before a field's first byte
        plain,        // in a field that is not quoted, or after a quoted one's closing quote
        quoted,       // inside quotes
        quote_seen,   // a quote inside quotes: a closing one, or the first of two
    };

    void feed(const char* data, std::size_t size);
    void finish();
    // The byte [p] does not go to the output as it is read.
    void take(const char* p) { take_run(p, p + 1); }
    void take_run(const char* from, const char* to);
    void end_field();
    void end_record();
    void convert_value();
    [[nodiscard]] bool in_chosen_field() const noexcept { return field_ == format_.field && !in_header_; }
    [[nodiscard]] std::string where() const { return "line " + std::to_string(record_line_); }
    void fail(std::string_view text, std::string_view reason);
    // Messages wait for the end of their record: where output and messages
    // share one stream, each follows its whole record, as in line mode.
    void defer(std::function<void()> say) { deferred_.push_back(std::move(say)); }

    const FieldFormat& format_;
    OutputBuffer& out_;
    Messages& messages_;
    State state_ = State::field_start;
    std::size_t field_ = 1;
    bool in_header_;
    bool record_empty_ = true;  // nothing but a CR read of this record
    unsigned long long line_ = 1;
    unsigned long long record_line_ = 1;
    std::string value_;  // the chosen field, as read, quotes included; its start when too long
    bool value_too_long_ = false;
    unsigned long long too_long_length_ = 0;  // the length of the field when too long
    bool failed_ = false;
    std::vector<std::function<void()>> deferred_;
    std::string start_;  // the first bytes of the input, while they may be a byte-order mark
    bool at_start_ = true;
};

void FieldStream::fail(std::string_view text, std::string_view reason) {
    failed_ = true;
    defer([this, where = where(), text = std::string(text), reason = std::string(reason)] {
        messages_.report(where, text, reason);
    });
}

// The chosen field's bytes are gathered, up to max_field_length; past that
// the field goes out as it comes and only its start and length are kept.
// Other fields are copied by the caller.
void FieldStream::take_run(const char* from, const char* to) {
    auto size = static_cast<std::size_t>(to - from);
    if (!value_too_long_) {
        const std::size_t room = max_field_length - value_.size();
        if (size <= room) {
            value_.append(from, size);
            return;
        }
        value_.append(from, room);
        from += room;
        size -= room;
        out_.append(value_);
        too_long_length_ = value_.size();
        value_.resize(max_shown_length);
        value_too_long_ = true;
    }
    out_.append(std::string_view(from, size));
    too_long_length_ += size;
}

void FieldStream::convert_value() {
    const std::string_view value = value_;
    std::string content;  // the field's text, its quotes taken away
    std::string_view opening, closing;
    if (format_.quoting && !value.empty() && value[0] == '"') {
        std::size_t i = 1;
        bool closed = false;
        while (i < value.size()) {
            if (value[i] == '"') {
                if (i + 1 < value.size() && value[i + 1] == '"') {
                    content += '"';
                    i += 2;
                    continue;
                }
                closed = true;
                break;
            }
            content += value[i++];
        }
        if (!closed) {
            fail(value, "a quoted field with no closing quote");
            out_.append(value);
            return;
        }
        opening = value.substr(0, 1);
        closing = value.substr(i);
        for (const char c : closing.substr(1)) {
            if (!is_blank_byte(c)) {
                fail(value, "text after the closing quote");
                out_.append(value);
                return;
            }
        }
    } else {
        content = value;
    }
    bvid::Parsed parsed = bvid::parse(content);
    if (parsed.problem != bvid::Problem::none) {
        failed_ = true;
        defer([this, where = where(), content, parsed] { report_problem(messages_, where, content, parsed); });
        out_.append(value);
        return;
    }
    if (parsed.form == bvid::Form::blank) {
        out_.append(value);
        return;
    }
    // White space around the id stays, as do the quotes.
    const std::string_view text = content;
    std::size_t first = 0;
    while (is_blank_byte(text[first])) ++first;
    std::size_t last = text.size();
    while (is_blank_byte(text[last - 1])) --last;
    out_.append(opening);
    out_.append(text.substr(0, first));
    out_.write_if_full();
    out_.commit(bvid::write_as(parsed, format_.target, out_.room()));
    out_.append(text.substr(last));
    out_.append(closing);
}

void FieldStream::end_field() {
    if (in_chosen_field()) {
        if (value_too_long_) {
            failed_ = true;
            defer([this, where = where(), start = value_, length = too_long_length_] {
                messages_.report(where, start, length,
                                 "field " + std::to_string(format_.field) + " is longer than " +
                                     std::to_string(max_field_length) + " bytes");
            });
        } else {
            convert_value();
        }
        value_.clear();
        value_too_long_ = false;
    }
    ++field_;
}

void FieldStream::end_record() {
    // A record that ends before the field: an empty line stays quietly.
    if (!in_header_ && field_ <= format_.field && !record_empty_) {
        failed_ = true;
        messages_.say(where() + ": no field " + std::to_string(format_.field));
    }
    for (const auto& say : deferred_) say();
    deferred_.clear();
    field_ = 1;
    in_header_ = false;
    record_empty_ = true;
    state_ = State::field_start;
}

void FieldStream::feed(const char* data, std::size_t size) {
    const char* const end = data + size;
    const char* copied = data;  // bytes before this are handled
    const auto copy_up_to = [&](const char* p) {
        if (p > copied) out_.append(std::string_view(copied, static_cast<std::size_t>(p - copied)));
        copied = p;
    };
    for (const char* p = data; p < end; ++p) {
        if (state_ == State::plain || state_ == State::quoted) {
            // Runs of bytes that change no state (all but a quote inside
            // quotes, a delimiter outside, a line end) are copied, or taken
            // into the chosen field, whole.
            const char* const from = p;
            if (state_ == State::plain) {
                while (p < end && *p != format_.delimiter && *p != '\n') ++p;
            } else {
                while (p < end && *p != '"' && *p != '\n') ++p;
            }
            if (p - from > 1 || (p > from && *from != '\r')) record_empty_ = false;
            if (in_chosen_field()) {
                copy_up_to(from);
                take_run(from, p);
                copied = p;
            }
            if (p == end) break;
        }
        const char c = *p;
        if (c != '\r' && c != '\n') record_empty_ = false;
        State state = state_;
        if (state == State::quote_seen) {
            state = c == '"' ? State::quoted : State::plain;
            if (c == '"') {
                state_ = state;
                if (in_chosen_field()) take(p), copied = p + 1;
                continue;
            }
        }
        if (state == State::quoted) {
            if (c == '"') state_ = State::quote_seen;
            if (c == '\n') ++line_;
            if (in_chosen_field()) copy_up_to(p), take(p), copied = p + 1;
            continue;
        }
        if (c == format_.delimiter || c == '\n') {
            copy_up_to(p);
            end_field();
            if (c == '\n') {
                copy_up_to(p + 1);
                ++line_;
                end_record();
                record_line_ = line_;
            }
            state_ = State::field_start;
            continue;  // the delimiter or line end is copied with what follows
        }
        state_ = state == State::field_start && c == '"' && format_.quoting ? State::quoted : State::plain;
        if (in_chosen_field()) copy_up_to(p), take(p), copied = p + 1;
    }
    copy_up_to(end);
}

void FieldStream::finish() {
    if (state_ == State::quoted && !in_chosen_field()) {
        failed_ = true;
        messages_.say(where() + ": a quoted field with no closing quote");
    }
    if (state_ != State::field_start || field_ > 1) {
        end_field();
        end_record();
    }
}

InputResult FieldStream::run(int fd) {
    InputReader input(fd, std::size_t{1} << 17, 0, 0);
    InputResult result = InputResult::done;
    for (;;) {
        const std::optional<InputReader::Block> next = hand_over_then_read(input, out_, messages_, line_);
        if (!next) break;
        const InputReader::Block got = *next;
        if (got.result.error != 0) {
            result = InputResult::failed;
            break;
        }
        std::string_view block(got.data, got.result.size);
        if (at_start_) {
            // A byte-order mark before the first record is no part of its
            // first field; its bytes may come in more than one read.
            const std::size_t wanted = byte_order_mark.size() - start_.size();
            start_ += block.substr(0, wanted);
            block.remove_prefix(block.size() < wanted ? block.size() : wanted);
            if (start_.size() < byte_order_mark.size() && got.result.size != 0) continue;
            at_start_ = false;
            if (start_ == byte_order_mark)
                out_.append(start_);
            else
                feed(start_.data(), start_.size());
        }
        if (got.result.size == 0) {
            finish();
            break;
        }
        feed(block.data(), block.size());
        if (out_.error() != 0) break;
    }
    messages_.write_out();
    if (!out_.write_out()) return InputResult::output_failed;
    return failed_ && result == InputResult::done ? InputResult::failed : result;
}

}  // namespace

InputResult convert_fields(int fd, const FieldFormat& format, OutputBuffer& out, Messages& messages) {
    return FieldStream(format, out, messages).run(fd);
}

}  // namespace bvconv
