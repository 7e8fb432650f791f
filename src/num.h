// The last token read by the dialogue; the conversions read it.
#pragma once

#include <string>

namespace abtrans {
inline std::string num;
}
