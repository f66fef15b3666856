#pragma once
// Upload handlers: the body a web request sends. The bytes are built on the
// main thread before the request is sent and shared, read-only, with the
// transfer thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UploadHandler {
public:
    // Raw bytes. An empty content type sends no Content-Type of the body's own
    // (a "Content-Type" request header, when set, always wins).
    explicit UploadHandler(std::string bytes, std::string contentType = {});

    std::string_view data() const { return *bytes_; }
    uint64_t size() const { return bytes_->size(); }
    const std::string& contentType() const { return contentType_; }
    void SetContentType(std::string contentType);

    // The bytes, shared with a transfer in flight.
    std::shared_ptr<const std::string> shared() const { return bytes_; }

private:
    std::shared_ptr<const std::string> bytes_;
    std::string contentType_;
};

// One section of a multipart/form-data body.
struct MultipartFormSection {
    std::string name;
    std::string data;
    std::string fileName;     // set for file sections
    std::string contentType;  // optional for data sections; "application/octet-stream" when a file section gives none
    bool isFile = false;

    static MultipartFormSection Data(std::string name, std::string value, std::string contentType = {});
    static MultipartFormSection File(std::string name, std::string bytes, std::string fileName,
                                     std::string contentType = {});
};

// Builds a multipart/form-data body (sections in order) with a fresh boundary that
// occurs in none of the sections. Names and file names are quoted with '"', CR and
// LF percent-encoded, so a name can never end its header line or start another.
UploadHandler BuildMultipartForm(const std::vector<MultipartFormSection>& sections);

}  // namespace engine
