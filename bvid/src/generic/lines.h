// The lines kernels (kernels.h) as every implementation that has them runs
// them: the lines found, eight at a time, checked for the plain shapes and
// handed to the implementation's conversions. Included inside an
// implementation's namespace (no include guard: once in each), after what
// it defines for it:
//
//   BVID_KERNEL                 the attributes of its functions (its target)
//   line_feeds_at(window)       the LF bytes of 64 bytes at window, a bit each
//   line_reach                  the bytes a conversion reads from a line's start
//                               (those past the line end too)
//   IdsOfNumbers<end_size>      set up once a call; (digits, count, out) converts
//                               eight lines of digits (digits[j], count[j] of
//                               them, 1 to 16) to ids and line ends of end_size
//                               bytes at out, or returns false for a line that
//                               is no AV number
//   NumbersOfIds<end_size>      likewise (starts, out) for eight lines of twelve
//                               bytes: returns where its output ends, nullptr
//                               for a line that is no BV id; it may also have
//                               even_lines(p, out), which converts eight lines
//                               of exactly an id and a line end each from p
//                               (reading even_reach bytes) and moves p and out
//                               past them, or returns false and moves nothing
//
// Internal to the library.

namespace {

// Line ends, found 64 bytes at a time, in the windows of 64 bytes that end
// line_reach bytes or more before the end of the input: line_reach bytes
// can be read from the start of any line found.
class LineEnds {
public:
    BVID_KERNEL LineEnds(const char* from, const char* end) noexcept
        : window_(from),
          left_(static_cast<std::size_t>(end - from)),
          pending_(left_ >= window_reach ? line_feeds_at(from) : 0) {}

    // The next LF, nullptr when the next window would come too near the end.
    BVID_KERNEL const char* next() noexcept {
        while (pending_ == 0) {
            if (left_ < 64 + window_reach) return nullptr;
            window_ += 64;
            left_ -= 64;
            pending_ = line_feeds_at(window_);
        }
        const char* const at = window_ + std::countr_zero(pending_);
        pending_ &= pending_ - 1;
        return at;
    }

private:
    static constexpr std::size_t window_reach = 64 + line_reach;

    const char* window_;
    std::size_t left_;  // bytes from window_ to the end
    std::uint64_t pending_;
};

// The lines from a point on, one after the other.
class Lines {
public:
    BVID_KERNEL Lines(const char* from, const char* end) noexcept : next_(from), ends_(from, end) {}

    // The next line, if LineEnds finds its end: where it starts and its
    // length without its line end (LF or CR LF).
    BVID_KERNEL bool next(const char*& start, std::size_t& length) noexcept {
        const char* const lf = ends_.next();
        if (lf == nullptr) return false;
        start = next_;
        length = static_cast<std::size_t>(lf - start);
        length -= static_cast<std::size_t>(length != 0 && lf[-1] == '\r');
        next_ = lf + 1;
        return true;
    }

    // Where the line after the last one given starts.
    [[nodiscard]] const char* rest() const noexcept { return next_; }

private:
    const char* next_;
    LineEnds ends_;
};

template <std::size_t end_size>
BVID_KERNEL LanesRun numbers_to_ids(const char* p, const char* end, char* out, const char* out_end) noexcept {
    constexpr std::size_t written = lanes_lines * (bvid::id_length + end_size);
    static_assert(written <= lanes_room);
    LanesRun run{p, out, 0};
    Lines lines(p, end);
    const IdsOfNumbers<end_size> convert;
    while (static_cast<std::size_t>(out_end - run.out) >= lanes_room) {
        const char* digits[lanes_lines];
        unsigned count[lanes_lines];
        for (std::size_t j = 0; j < lanes_lines; ++j) {
            const char* start;
            std::size_t length;
            if (!lines.next(start, length)) return run;
            std::uint16_t first_two;  // "av" in any case: one load and one comparison
            std::memcpy(&first_two, start, 2);
            const bool prefixed = (first_two | 0x2020) == ('a' | 'v' << 8);
            const std::size_t size = length - 2 * static_cast<std::size_t>(prefixed);
            if (size - 1 >= 16) return run;  // none, or too many for the plain shape
            digits[j] = start + 2 * static_cast<std::size_t>(prefixed);
            count[j] = static_cast<unsigned>(size);
        }
        if (!convert(digits, count, run.out)) return run;
        run.out += written;
        run.next = lines.rest();
        run.lines += lanes_lines;
    }
    return run;
}

template <std::size_t end_size>
BVID_KERNEL LanesRun ids_to_numbers(const char* p, const char* end, char* out, const char* out_end) noexcept {
    static_assert(lanes_lines * (2 + 16 + end_size) <= lanes_room);
    using Convert = NumbersOfIds<end_size>;
    LanesRun run{p, out, 0};
    const Convert convert;
    while (static_cast<std::size_t>(out_end - run.out) >= lanes_room) {
        if constexpr (requires(const char*& at, char*& to) { convert.even_lines(at, to); }) {
            // A file of ids alone, as most are: no line ends to search for.
            if (static_cast<std::size_t>(end - run.next) >= Convert::even_reach) {
                if (convert.even_lines(run.next, run.out)) {
                    run.lines += lanes_lines;
                    continue;
                }
            }
        }
        Lines lines(run.next, end);
        const char* starts[lanes_lines];
        for (std::size_t j = 0; j < lanes_lines; ++j) {
            std::size_t length;
            if (!lines.next(starts[j], length) || length != bvid::id_length) return run;
        }
        char* const written = convert(starts, run.out);
        if (written == nullptr) return run;
        run.out = written;
        run.next = lines.rest();
        run.lines += lanes_lines;
    }
    return run;
}

}  // namespace

LanesRun number_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept {
    return line_end == LineEnd::crlf ? numbers_to_ids<2>(p, end, out, out_end)
                                     : numbers_to_ids<1>(p, end, out, out_end);
}

LanesRun id_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept {
    return line_end == LineEnd::crlf ? ids_to_numbers<2>(p, end, out, out_end)
                                     : ids_to_numbers<1>(p, end, out, out_end);
}
