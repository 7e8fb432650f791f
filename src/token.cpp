#include "token.h"

#include <algorithm>
#include <cstring>

namespace abtrans {

namespace {

[[nodiscard]] bool all_zeros(std::string_view bytes) noexcept {
    unsigned difference = 0;
    for (const char c : bytes) difference |= static_cast<unsigned char>(c) ^ static_cast<unsigned char>('0');
    return difference == 0;
}

void copy_bytes(char* to, std::string_view from) noexcept {
    if (!from.empty()) std::memcpy(to, from.data(), from.size());
}

}  // namespace

void Token::clear() noexcept { *this = Token(); }

void Token::append(std::string_view bytes) noexcept {
    size_ += bytes.size();

    const std::size_t to_head = std::min(head_capacity - head_size_, bytes.size());
    copy_bytes(head_.data() + head_size_, bytes.substr(0, to_head));
    head_size_ += to_head;
    bytes.remove_prefix(to_head);

    if (bytes.size() >= tail_capacity) {
        // The whole tail is replaced: what it held and the bytes before the
        // last tail_capacity pass into the middle.
        take_into_middle(std::string_view(tail_.data(), tail_size_));
        take_into_middle(bytes.substr(0, bytes.size() - tail_capacity));
        copy_bytes(tail_.data(), bytes.substr(bytes.size() - tail_capacity));
        tail_size_ = tail_capacity;
    } else {
        const std::size_t overflow =
            tail_size_ + bytes.size() > tail_capacity ? tail_size_ + bytes.size() - tail_capacity : 0;
        take_into_middle(std::string_view(tail_.data(), overflow));
        std::memmove(tail_.data(), tail_.data() + overflow, tail_size_ - overflow);
        tail_size_ -= overflow;
        copy_bytes(tail_.data() + tail_size_, bytes);
        tail_size_ += bytes.size();
    }
    compose_text();
}

void Token::take_into_middle(std::string_view bytes) noexcept {
    if (middle_is_zeros_) middle_is_zeros_ = all_zeros(bytes);
}

void Token::compose_text() noexcept {
    char* at = text_.data();
    copy_bytes(at, std::string_view(head_.data(), head_size_));
    at += head_size_;
    if (!is_whole()) *at++ = middle_is_zeros_ ? zeros_middle : other_middle;
    copy_bytes(at, std::string_view(tail_.data(), tail_size_));
    at += tail_size_;
    text_size_ = static_cast<std::size_t>(at - text_.data());
}

}  // namespace abtrans
