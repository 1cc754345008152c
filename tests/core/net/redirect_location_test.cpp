#include "core/net/redirect_location.h"

#include <gtest/gtest.h>

namespace tallyhawk
{
namespace
{

TEST(FindRedirectLocation, TakesTheValueUpToTheLineEnd)
{
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nServer: x\r\nLocation: http://a.example/b?c=d\r\n"
                                   "Content-Length: 0\r\n\r\n"),
              "http://a.example/b?c=d");
    // Bare line feeds, a last line without any end, blanks around the value.
    EXPECT_EQ(FindRedirectLocation("HTTP/1.0 301 Moved\nLocation: /x\n\n"), "/x");
    EXPECT_EQ(FindRedirectLocation("HTTP/1.0 301 Moved\r\nLocation: /y"), "/y");
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocation: \t/z  \r\n\r\n"), "/z");
    // The first of two.
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocation: /1\r\nLocation: /2\r\n\r\n"), "/1");
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocation: \r\n\r\n"), "");
}

TEST(FindRedirectLocation, NeedsTheExactHeaderNameAtTheStartOfALine)
{
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation(""));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nlocation: /x\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocation:/x\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Location: /x\r\n\r\n"));
    EXPECT_EQ(
        FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Location: /wrong\r\nLocation: /right\r\n\r\n"),
        "/right");
}

TEST(CheckHttpUrl, AcceptsAbsoluteHttpUrls)
{
    CheckedUrl checked = CheckHttpUrl("http://www.example.com:8080/search.aspx?q=a+b&n=1");
    EXPECT_EQ(checked.kind, UrlKind::Http);
    EXPECT_EQ(checked.url, "http://www.example.com:8080/search.aspx?q=a+b&n=1");
    EXPECT_EQ(CheckHttpUrl("HTTP://Example.com/").kind, UrlKind::Http);
    // User name, password and fragment are never sent.
    EXPECT_EQ(CheckHttpUrl("http://user:secret@example.com/p#part").url, "http://example.com/p");
}

TEST(CheckHttpUrl, SortsOtherSchemesFromGarbage)
{
    for (const char* other : {"https://example.com/",
                              "ftp://example.com/file",
                              "mailto:a@example.com",
                              "javascript:alert(1)",
                              "file:///etc/passwd"}) {
        EXPECT_EQ(CheckHttpUrl(other).kind, UrlKind::OtherScheme) << other;
        EXPECT_EQ(CheckHttpUrl(other, "http://base.example/").kind, UrlKind::OtherScheme) << other;
    }
    for (const char* garbage : {"",
                                "garbage",
                                "www.example.com/x",
                                "http://",
                                "http:/path",
                                "http:path",
                                "http://example.com:99999/",
                                "http://example.com/a b",
                                "http://exa mple.com/",
                                "http://example.com/\x01"}) {
        EXPECT_EQ(CheckHttpUrl(garbage).kind, UrlKind::Unparsable) << garbage;
    }
    EXPECT_EQ(CheckHttpUrl(std::string_view("http://example.com/a\0b", 22)).kind, UrlKind::Unparsable);
}

TEST(CheckHttpUrl, ResolvesRelativeReferencesAgainstTheBase)
{
    const std::string base = "http://shop.example:81/dir/page.aspx?x=1";
    EXPECT_EQ(CheckHttpUrl("/abs?q", base).url, "http://shop.example:81/abs?q");
    EXPECT_EQ(CheckHttpUrl("rel.aspx", base).url, "http://shop.example:81/dir/rel.aspx");
    EXPECT_EQ(CheckHttpUrl("?q=2", base).url, "http://shop.example:81/dir/page.aspx?q=2");
    EXPECT_EQ(CheckHttpUrl("//other.example/x", base).url, "http://other.example/x");
    EXPECT_EQ(CheckHttpUrl("http://other.example:82/y", base).url, "http://other.example:82/y");
    EXPECT_EQ(CheckHttpUrl("", base).kind, UrlKind::Unparsable);
    EXPECT_EQ(CheckHttpUrl("/a b", base).url, "http://shop.example:81/a%20b");
    EXPECT_EQ(CheckHttpUrl("/a\x01", base).kind, UrlKind::Unparsable);
    // Without a base a relative reference is not an address.
    EXPECT_EQ(CheckHttpUrl("/abs").kind, UrlKind::Unparsable);
}

} // namespace
} // namespace tallyhawk
