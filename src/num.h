// The last token read by the dialogue; the conversions read it.
#pragma once

#include "token.h"

namespace abtrans {
inline Token num;
}
