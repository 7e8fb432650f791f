#include "text_conversion.h"

#include <bvid/text.h>

#include <algorithm>

namespace bvid_sqlite {
namespace {

// The text goes through the rewriter in pieces of this size, so the output
// buffer needs room for one piece's worst case beyond what is written.
constexpr std::size_t piece_size = 64 * 1024;

// A buffer from SQLite's allocator, freed by SQLite once it holds the result.
class ResultBuffer {
public:
    ResultBuffer() = default;
    ResultBuffer(const ResultBuffer&) = delete;
    ResultBuffer& operator=(const ResultBuffer&) = delete;
    ~ResultBuffer() { sqlite3_free(data_); }

    // Room for at least `more` bytes after the written ones; false when out of memory.
    bool reserve(std::size_t more) noexcept {
        if (capacity_ - size_ >= more) return true;
        const std::size_t wanted = std::max(size_ + more, capacity_ + capacity_ / 2);
        void* grown = sqlite3_realloc64(data_, wanted);
        if (grown == nullptr) return false;
        data_ = static_cast<char*>(grown);
        capacity_ = wanted;
        return true;
    }

    char* end() noexcept { return data_ + size_; }
    void written(std::size_t count) noexcept { size_ += count; }

    // Hands the buffer to SQLite as the result text.
    void set_result(sqlite3_context* context) noexcept {
        if (data_ == nullptr && !reserve(1)) return sqlite3_result_error_nomem(context);
        sqlite3_result_text64(context, data_, size_, sqlite3_free, SQLITE_UTF8);
        data_ = nullptr;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

void set_converted_text(sqlite3_context* context, std::string_view text, bvid::Target target) noexcept {
    bvid::TextRewriter rewriter(target, bvid::TextEncoding::utf8);
    ResultBuffer result;
    // Room for the text as it is and one piece's growth: while identifiers
    // grow the text by less than a piece, the buffer is allocated once.
    const std::size_t first_piece = std::min(text.size(), piece_size);
    if (!result.reserve(text.size() - first_piece + bvid::TextRewriter::max_output(first_piece)))
        return sqlite3_result_error_nomem(context);
    for (std::size_t at = 0; at < text.size(); at += piece_size) {
        const std::string_view piece = text.substr(at, piece_size);
        if (!result.reserve(bvid::TextRewriter::max_output(piece.size()))) return sqlite3_result_error_nomem(context);
        result.written(rewriter.feed(piece, result.end()));
    }
    if (!result.reserve(bvid::TextRewriter::max_output(0))) return sqlite3_result_error_nomem(context);
    result.written(rewriter.finish(result.end()));
    result.set_result(context);
}

}  // namespace bvid_sqlite
