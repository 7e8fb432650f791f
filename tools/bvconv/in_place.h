// --in-place: each file rewritten where it is, through a new file in the
// same folder that replaces it only once it is whole and on disk.
#pragma once

#include <span>
#include <string_view>

#include "bvid/parse.h"
#include "bvid/text.h"
#include "messages.h"

namespace bvconv {

// Rewrites each FILE as text mode would and returns whether every one was
// done; a file that fails is reported and left as it was, and the next is
// still done. A file with nothing to convert is not written at all. A
// symbolic link is followed: the file it points to is replaced and the link
// stays. A file named again after it was rewritten (by the same name or a
// symbolic link) is not rewritten twice; another hard link to the original
// still holds the old text, and is rewritten when named.
// "-" is refused: standard input has no folder to write in.
[[nodiscard]] bool rewrite_in_place(std::span<const std::string_view> files, bvid::Target target,
                                    bvid::TextEncoding encoding, Messages& messages);

}  // namespace bvconv
