// The kernels of an implementation (kernels.h), declared in its namespace
// by including this there (no include guard: once in each namespace); its
// files define them, and implementation.cpp makes its table of them. An
// implementation may take some from another: avx512 scans text as avx2
// does, and defines none of the text kernels itself. Internal to the
// library.

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept;
std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept;

LanesRun number_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;
LanesRun id_lines(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;

Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept;
Progress find(const WalkInput& input, FindSink& sink);
[[nodiscard]] std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept;
