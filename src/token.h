// One white-space-delimited token of any length, kept in bounded memory.
//
// What the program does with a token depends only on its first bytes (the
// direction, the command words, the twelve-character forms), its last bytes
// (the digits of a number), its length, and whether every byte between
// those is '0'. A token is therefore kept whole up to whole_capacity bytes;
// a longer one keeps its first head_capacity bytes, its last tail_capacity
// bytes, its length and whether the bytes in between are all '0'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace abtrans {

class Token {
public:
    static constexpr std::size_t head_capacity = 16;
    static constexpr std::size_t tail_capacity = 32;
    static constexpr std::size_t whole_capacity = head_capacity + tail_capacity;

    // The byte that stands for the middle of a long token in conversion_text.
    static constexpr char zeros_middle = '0';
    static constexpr char other_middle = '1';

    Token() = default;
    explicit Token(std::string_view bytes) noexcept { append(bytes); }

    // Makes the token empty.
    void clear() noexcept;

    // Adds bytes at the end, in pieces of any size.
    void append(std::string_view bytes) noexcept;

    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

    // The first byte; the token must not be empty.
    [[nodiscard]] char front() const noexcept { return head_[0]; }

    // True when every byte is kept: the token is at most whole_capacity long.
    [[nodiscard]] bool is_whole() const noexcept { return size_ <= whole_capacity; }

    // True when every byte in between the kept head and tail is '0' (also
    // when there are none).
    [[nodiscard]] bool middle_is_zeros() const noexcept { return middle_is_zeros_; }

    // Only a whole token can equal a word.
    [[nodiscard]] bool operator==(std::string_view word) const noexcept {
        return is_whole() && conversion_text() == word;
    }

    // The token itself when it is whole. A long token gives its head, one
    // byte for its middle (zeros_middle when the middle is all '0', else
    // other_middle) and its tail: every byte before the tail is then more
    // than tail_capacity places from the end, where a number reading takes
    // '0' as nothing and fails on anything else, and no id or command word
    // is that long, so both conversions read this text exactly as they read
    // the whole token.
    [[nodiscard]] std::string_view conversion_text() const noexcept {
        return std::string_view(text_.data(), text_size_);
    }

private:
    void take_into_middle(std::string_view bytes) noexcept;
    void compose_text() noexcept;

    std::uint64_t size_ = 0;
    bool middle_is_zeros_ = true;
    std::array<char, head_capacity> head_{};
    std::size_t head_size_ = 0;
    std::array<char, tail_capacity> tail_{};
    std::size_t tail_size_ = 0;
    std::array<char, head_capacity + 1 + tail_capacity> text_{};
    std::size_t text_size_ = 0;
};

}  // namespace abtrans
