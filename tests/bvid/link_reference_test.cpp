// The library's reading of video links against uriparser's reading of the
// same text, over links put together from awkward parts. Linux only.
#include "link_reference.h"  // tests/bvid

#include <gtest/gtest.h>
#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "bvid/parse.h"

namespace {

TEST(LinkReference, AgreesWithUriparserOnLinksMadeOfAwkwardParts) {
    const std::vector<std::string> schemes = {"", "http://", "HTTPS://", "ftp://", "//", "https:"};
    const std::vector<std::string> userinfos = {"",     "u@",   "u:p@", "evil.com:443@", "a@b@",
                                                "%zz@", "%41@", "[@",   "a b@"};
    const std::vector<std::string> hosts = {"www.bilibili.com",
                                            "bilibili.com",
                                            "BILIBILI.COM.",
                                            ".bilibili.com",
                                            "evil.com",
                                            "evilbilibili.com",
                                            "www.bilibili.com..",
                                            "x y.bilibili.com",
                                            "evil.com?.bilibili.com",
                                            "evil.com#.bilibili.com",
                                            "evil.com\\.bilibili.com",
                                            "a_b.bilibili.com",
                                            "a!b.bilibili.com",
                                            "m.bilibili.com",
                                            "[::1]",
                                            "bilibili.com.evil.com",
                                            "www..bilibili.com",
                                            "",
                                            "bilibili.com@evil.com",
                                            "xn--80a.bilibili.com"};
    const std::vector<std::string> ports = {"", ":", ":443", ":44a", "::443", ":-1"};
    const std::vector<std::string> paths = {"/video/BV17x411w7KC",
                                            "/video/av170001/?p=2",
                                            "/VIDEO/av170001#t",
                                            "/watch/av170001",
                                            "/video/",
                                            "?/video/av170001",
                                            "/video/BV1FFFFFFFFF",
                                            "/video/av170001?q=<>",
                                            "/video/av1\\x",
                                            "/player.html?bvid=BV17x411w7KC&page=1",
                                            "/Player.html?aid=170001#x",
                                            "/list/watchlater?oid=1&bvid=BV17x411w7KC",
                                            "/player.html#?bvid=BV17x411w7KC",
                                            "/player.html?aid=1&bvid=BV17x411w7KC",
                                            "/player.html?bvid=%42V17x411w7KC"};
    std::size_t accepted = 0;
    std::size_t compared = 0;
    for (const auto& scheme : schemes)
        for (const auto& userinfo : userinfos)
            for (const auto& host : hosts)
                for (const auto& port : ports)
                    for (const auto& path : paths) {
                        const std::string link = scheme + userinfo + host + port + path;
                        const link_reference::Verdict verdict = link_reference::check(link);
                        ASSERT_TRUE(verdict.agrees) << link << ": " << verdict.why;
                        accepted += verdict.library_accepts;
                        compared += verdict.compared;
                    }
    // The table reaches both answers, and most links are compared in full.
    EXPECT_GT(accepted, 100u);
    EXPECT_GT(compared, 10000u);
}

// The table in parse_test.cpp has its reasons; uriparser agrees with them.
TEST(LinkReference, TheCasesThatMatter) {
    for (const char* link :
         {"https://evil.com?.bilibili.com/video/BV17x411w7KC", "https://evil.com#.bilibili.com/video/BV17x411w7KC",
          "https://evil.com:443@.bilibili.com/video/av170001", ".bilibili.com/video/av170001",
          "https://www.bilibili.com:443/video/BV17x411w7KC", "https://www.bilibili.com./video/BV17x411w7KC",
          "www.bilibili.com/video/BV17x411w7KC"}) {
        const link_reference::Verdict verdict = link_reference::check(link);
        EXPECT_TRUE(verdict.agrees) << link << ": " << verdict.why;
        EXPECT_TRUE(verdict.compared) << link;
    }
}

}  // namespace
