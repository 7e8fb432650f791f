// The answers to the trace switch question that turn tracing on.
#include "conversion/run_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Answer {
    std::string text;
    bool traces;
};

TEST(RunFrame, OnlyASingleYTurnsTracingOn) {
    const Answer answers[] = {
        {"Y", true},
        {"y", true},
        {"N", false},
        {"n", false},
        {"", false},
        {"YES", false},
        {"yes", false},
        {"YY", false},
        {"yy", false},
        {"Yn", false},
        {"ny", false},
        {"1", false},
        {"T", false},
        {"\xef\xbc\xb9", false},         // full-width Y in UTF-8
        {"\xa3\xd9", false},             // full-width Y in GBK
        {std::string("Y\0", 2), false},  // a NUL byte is part of a token
        {"Y\r", false},
    };
    for (const Answer& answer : answers)
        EXPECT_EQ(abtrans::is_trace_answer(answer.text), answer.traces) << '"' << answer.text << '"';
}

}  // namespace
