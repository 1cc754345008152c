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

TEST(FindRedirectLocation, NeedsTheHeaderNameInAnyCaseAtTheStartOfALine)
{
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation(""));
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nlocation: /x\r\n\r\n"), "/x");
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nLOCATION: /X\r\n\r\n"), "/X");
    EXPECT_EQ(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocation:/x\r\n\r\n"), "/x");
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocations: /x\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nLocatio: /x\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nX-Location: /x\r\n\r\n"));
    EXPECT_FALSE(FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Location: /x\r\n\r\n"));
    EXPECT_EQ(
        FindRedirectLocation("HTTP/1.1 302 Found\r\nContent-Location: /wrong\r\nLocation: /right\r\n\r\n"),
        "/right");
}

TEST(CheckHttpUrl, AcceptsAbsoluteHttpAndHttpsUrls)
{
    CheckedUrl checked = CheckHttpUrl("http://www.example.com:8080/search.aspx?q=a+b&n=1");
    EXPECT_EQ(checked.kind, UrlKind::Http);
    EXPECT_EQ(checked.url, "http://www.example.com:8080/search.aspx?q=a+b&n=1");
    EXPECT_EQ(CheckHttpUrl("https://www.example.com/webspider.xml").url,
              "https://www.example.com/webspider.xml");
    // Schemes in any case; the request gets them in lower case.
    EXPECT_EQ(CheckHttpUrl("HTTP://Example.com/").kind, UrlKind::Http);
    EXPECT_EQ(CheckHttpUrl("HtTpS://example.com/p").url, "https://example.com/p");
    EXPECT_EQ(CheckHttpUrl("HTTPS:/path").kind, UrlKind::Unparsable);
    // User name, password and fragment are never sent.
    EXPECT_EQ(CheckHttpUrl("http://user:secret@example.com/p#part").url, "http://example.com/p");
}

TEST(CheckHttpUrl, SortsOtherSchemesFromGarbage)
{
    for (const char* other : {"httpx://example.com/",
                              "ftp://example.com/file",
                              "FILE:///etc/passwd",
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

    // Against an https base, a relative reference stays https; an absolute one may change schemes.
    const std::string secure = "https://shop.example/dir/page";
    EXPECT_EQ(CheckHttpUrl("rel?q=1", secure).url, "https://shop.example/dir/rel?q=1");
    EXPECT_EQ(CheckHttpUrl("//cdn.example/x", secure).url, "https://cdn.example/x");
    EXPECT_EQ(CheckHttpUrl("http://shop.example/plain", secure).url, "http://shop.example/plain");
    EXPECT_EQ(CheckHttpUrl("https://shop.example/safe", base).url, "https://shop.example/safe");
    EXPECT_EQ(CheckHttpUrl("ftp://shop.example/f", secure).kind, UrlKind::OtherScheme);
}

} // namespace
} // namespace tallyhawk
