/*
 * Holds the bytes a request sends together with their content type, and assembles
 * multipart/form-data bodies. BuildMultipartForm picks a random boundary that does not occur in
 * the sections' data or names, writes each section as a delimiter, headers and raw data, and
 * returns an UploadHandler whose content type carries the same boundary. Text placed in headers is
 * first stripped of line breaks or percent-encoded.
 */
#include "engine/web/UploadHandler.h"

#include <random>

#include "base/Strings.h"

namespace engine {

namespace {

// Header values inside a part: no line breaks, whatever the caller passed.
std::string SingleLine(std::string_view text) {
    // Line breaks are dropped, not replaced: "a\r\nb" becomes "ab".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        out += c;
    }
    return out;
}

// A quoted-string parameter of Content-Disposition, encoded the way browsers do.
std::string QuotedParameter(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // For example, the name a"b is written as "a%22b", with the outer quotes added here.
    for (char c : text) {
        switch (c) {
            case '"': out += "%22"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string RandomBoundary() {
    // One generator per thread, seeded on first use, so no lock is needed. Each character takes
    // the low four bits of a fresh number.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string boundary = "----StoreyFormBoundary";
    for (int i = 0; i < 32; ++i) boundary += kHex[engine() & 15u];
    return boundary;
}

bool BoundaryClashes(const std::string& boundary, const std::vector<MultipartFormSection>& sections) {
    for (const auto& s : sections) {
        // A boundary inside the data could make the receiver end that part too early.
        if (base::Contains(s.data, boundary) || base::Contains(s.name, boundary) || base::Contains(s.fileName, boundary)) {
            return true;
        }
    }
    return false;
}

}  // namespace

UploadHandler::UploadHandler(std::string bytes, std::string contentType)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))), contentType_(SingleLine(contentType)) {}

void UploadHandler::SetContentType(std::string contentType) { contentType_ = SingleLine(contentType); }

MultipartFormSection MultipartFormSection::Data(std::string name, std::string value, std::string contentType) {
    MultipartFormSection s;
    s.name = std::move(name);
    s.data = std::move(value);
    s.contentType = std::move(contentType);
    return s;
}

MultipartFormSection MultipartFormSection::File(std::string name, std::string bytes, std::string fileName,
                                                std::string contentType) {
    MultipartFormSection s;
    s.name = std::move(name);
    s.data = std::move(bytes);
    s.fileName = std::move(fileName);
    // Only file sections get a default type; a data section without one sends no Content-Type
    // line.
    s.contentType = contentType.empty() ? "application/octet-stream" : std::move(contentType);
    s.isFile = true;
    return s;
}

UploadHandler BuildMultipartForm(const std::vector<MultipartFormSection>& sections) {
    std::string boundary = RandomBoundary();
    while (BoundaryClashes(boundary, sections)) boundary = RandomBoundary();

    // This only sizes the reservation. The closing line takes 60 bytes (54 of boundary, 4 dashes
    // and a line end), which fits the initial 64; names that grow through encoding merely cause a
    // reallocation.
    size_t estimate = 64;
    for (const auto& s : sections) estimate += s.data.size() + s.name.size() + s.fileName.size() + 160;
    std::string body;
    body.reserve(estimate);
    for (const auto& s : sections) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + QuotedParameter(s.name);
        // Decided by the flag and not by the name, so a file section with an empty name still
        // sends a filename parameter.
        if (s.isFile) body += "; filename=" + QuotedParameter(s.fileName);
        body += "\r\n";
        if (!s.contentType.empty()) body += "Content-Type: " + SingleLine(s.contentType) + "\r\n";
        body += "\r\n";
        // The data goes in unchanged. The line end after it belongs to the next delimiter, so the
        // receiver does not count it as data.
        body += s.data;
        body += "\r\n";
    }
    // Two trailing dashes mark the end; an empty section list yields just this line.
    body += "--" + boundary + "--\r\n";
    return UploadHandler(std::move(body), "multipart/form-data; boundary=" + boundary);
}

}  // namespace engine
