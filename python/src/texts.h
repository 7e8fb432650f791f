// The texts of a block of elements, as UTF-8 in one run of bytes, and which
// of them are missing values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "bvid/id51.h"

namespace bvid_python {

class Texts {
public:
    void reserve(std::size_t count) {
        ends_.reserve(count);
        missing_.reserve(count);
        reserve_bytes(count * bvid::id_length);
    }
    void clear() noexcept {
        size_ = 0;
        ends_.clear();
        missing_.clear();
    }
    void add(std::string_view text) {
        char* out = room(text.size());
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        end_text_at(out + text.size());
    }
    void add_missing() { end_text_at(bytes_.get() + size_, true); }
    void set_missing(std::size_t i) noexcept { missing_[i] = true; }

    // Room for at most `most` bytes of the next text, which is written there
    // (nothing is set in it beforehand), then ended with end_text_at.
    [[nodiscard]] char* room(std::size_t most) {
        if (capacity_ - size_ < most) reserve_bytes(std::max(2 * capacity_, size_ + most));
        return bytes_.get() + size_;
    }
    // Ends the text written into room() at `end`.
    void end_text_at(const char* end, bool missing = false) {
        size_ = static_cast<std::size_t>(end - bytes_.get());
        ends_.push_back(size_);
        missing_.push_back(missing);
    }

    [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
    [[nodiscard]] bool missing(std::size_t i) const noexcept { return missing_[i] != 0; }
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_.get() + begin, ends_[i] - begin);
    }

private:
    void reserve_bytes(std::size_t capacity) {
        if (capacity <= capacity_) return;
        std::unique_ptr<char[]> bytes(new char[capacity]);  // not set: room() says so
        if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::size_t> ends_;
    std::vector<std::uint8_t> missing_;
};

}  // namespace bvid_python
