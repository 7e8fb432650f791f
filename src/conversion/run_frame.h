// The frame around every conversion's console output: opening rule, mode
// line and the trace switch question; then the closing rule.
#pragma once

#include <string_view>

#include "texts.h"

namespace abtrans {

// True only for the answers that turn tracing on: exactly "Y" or "y".
[[nodiscard]] bool is_trace_answer(std::string_view answer) noexcept;

// Writes the opening lines with the given mode line, asks whether to trace
// and reads the answer. Returns 1 when tracing is on, else 0.
int beginparse(Text mode_line);

// Writes the closing rule line.
void endparse();

}  // namespace abtrans
