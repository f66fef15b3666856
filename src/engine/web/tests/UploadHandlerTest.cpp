/*
 * Builds multipart forms and raw upload bodies in memory and checks their exact bytes and content
 * types, with no server involved. Because a form's boundary changes from build to build, the
 * layout test reads it back from the content type before comparing bodies.
 */
#include <gtest/gtest.h>

#include "base/Strings.h"
#include "engine/web/UploadHandler.h"

namespace engine {
namespace {

std::string BoundaryOf(const UploadHandler& form) {
    const std::string prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(base::StartsWith(form.contentType(), prefix));
    return form.contentType().substr(prefix.size());
}

TEST(UploadHandlerTest, MultipartLayout) {
    auto form = BuildMultipartForm({MultipartFormSection::Data("user_id", "42"),
                                    MultipartFormSection::File("picture", "PNG", "avatar.png", "image/png"),
                                    MultipartFormSection::File("raw", "x", "x.bin")});
    std::string b = BoundaryOf(form);
    // Each part opens with the boundary and ends its content with CRLF; the closing boundary adds
    // two dashes. A file given no type falls back to application/octet-stream.
    std::string expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"user_id\"\r\n\r\n42\r\n" +
                           "--" + b + "\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"avatar.png\"\r\n" +
                           "Content-Type: image/png\r\n\r\nPNG\r\n" +
                           "--" + b + "\r\nContent-Disposition: form-data; name=\"raw\"; filename=\"x.bin\"\r\n" +
                           "Content-Type: application/octet-stream\r\n\r\nx\r\n" + "--" + b + "--\r\n";
    EXPECT_EQ(form.data(), expected);
}

TEST(UploadHandlerTest, NamesCannotBreakOutOfTheirHeaderLine) {
    // Names are escaped, quote to %22, CR to %0D and LF to %0A, while a content type just loses
    // its CR and LF.
    auto form = BuildMultipartForm({MultipartFormSection::File("a\"b\r\nX-Evil: 1", "v", "f\"\n.png", "image/png\r\nX-Type: 2")});
    std::string body(form.data());
    EXPECT_TRUE(base::Contains(body, "name=\"a%22b%0D%0AX-Evil: 1\"; filename=\"f%22%0A.png\"\r\n")) << body;
    EXPECT_TRUE(base::Contains(body, "Content-Type: image/pngX-Type: 2\r\n")) << body;
    // The text may survive inside a value; what must not happen is that it starts a line of its
    // own.
    EXPECT_FALSE(base::Contains(body, "\r\nX-Evil"));
    EXPECT_FALSE(base::Contains(body, "\r\nX-Type"));
}

TEST(UploadHandlerTest, BoundaryIsFreshEachTime) {
    auto a = BuildMultipartForm({MultipartFormSection::Data("n", "v")});
    auto b = BuildMultipartForm({MultipartFormSection::Data("n", "v")});
    EXPECT_NE(BoundaryOf(a), BoundaryOf(b));
    UploadHandler raw("bytes", "text/plain\r\nX-Evil: 1");
    EXPECT_EQ(raw.contentType(), "text/plainX-Evil: 1");
}

}  // namespace
}  // namespace engine
