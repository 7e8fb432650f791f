// Running text that arrives in pieces, rewritten in constant memory, and
// the identifiers of a text with their places.
#include <bvid/text.h>

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

int main() {
    // An identifier cut between two pieces converts as if it came whole.
    bvid::TextRewriter rewriter(bvid::Target::bv);
    for (std::string_view piece : {"see av17", "0001 and BV1xx4", "11c7mD\n"}) {
        std::vector<char> out(bvid::TextRewriter::max_output(piece.size()));
        const std::size_t n = rewriter.feed(piece, out.data());
        std::cout.write(out.data(), static_cast<std::streamsize>(n));
    }
    std::vector<char> rest(bvid::TextRewriter::max_output(0));
    std::cout.write(rest.data(), static_cast<std::streamsize>(rewriter.finish(rest.data())));

    for (const bvid::FoundId& found : bvid::find_ids("视频BV17x411w7KC ?bvid=BV1xx411c7mD av10"))
        std::printf("bytes %llu-%llu: AV %llu%s\n", static_cast<unsigned long long>(found.start),
                    static_cast<unsigned long long>(found.end), static_cast<unsigned long long>(found.av),
                    found.after_bvid ? " (after bvid=, kept by rewriting)" : "");
}
