// Which identifier scheme converted a token.
#pragma once

namespace abtrans {

enum class Scheme {
    bits28,  // the original scheme, AV numbers below 2^28, with its lenient reading of tokens
    bits51,  // the site's current scheme, AV numbers below 2^51
    none,    // neither scheme takes the token
};

}  // namespace abtrans
