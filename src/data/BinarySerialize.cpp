#include "data/BinarySerialize.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "engine/core/Log.h"
#include "scripting/ScriptPaths.h"

namespace Common::Template {

namespace {

constexpr std::string_view kMagic = "STBS";
constexpr size_t kHeaderSize = 16;
constexpr size_t kFieldHead = 5;  // kind byte + 32-bit length

// Lowest byte first, whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01. Bits above
// `bytes` are dropped silently.
void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// No bounds check here: callers first make sure that `bytes` bytes exist at `at`. The cast through
// unsigned char keeps a byte such as 0xFF from sign-extending over the higher ones.
uint64_t GetLE(std::string_view in, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

void PatchLE(std::string& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

const char* KindName(BinaryKind kind) {
    switch (kind) {
    case BinaryKind::Bool: return "bool";
    case BinaryKind::Int: return "int";
    case BinaryKind::UInt: return "uint";
    case BinaryKind::Double: return "double";
    case BinaryKind::String: return "string";
    case BinaryKind::List: return "list";
    case BinaryKind::Map: return "map";
    case BinaryKind::Record: return "record";
    }
    // Reached only for a value outside the enum. The switch has no default, so compilers can warn
    // when a new kind is not handled.
    return "unknown";
}

struct DataFolder {
    std::mutex mutex;
    std::string folder;
};
// A local static is built on first use and thread-safely, so static initialisers elsewhere may
// call this too.
DataFolder& Folder() {
    static DataFolder state;
    return state;
}

}  // namespace

// ---------------------------------------------------------------- writer

void BinaryWriter::CountOne() {
    // Counts direct children only: a nested block adds one to its parent, while its own fields go
    // to the newest entry of open_. A top-level value is not counted.
    if (!open_.empty()) ++open_.back().count;
}

void BinaryWriter::Field(BinaryKind kind, const void* payload, size_t size) {
    CountOne();
    // The length is stored in 32 bits; a larger size would be cut off and misread. The field is
    // left out and ok_ stays false, which Serialize checks before writing a file.
    if (size > UINT32_MAX) {
        ok_ = false;
        return;
    }
    bytes_.push_back(static_cast<char>(kind));
    PutLE(bytes_, size, 4);
    bytes_.append(static_cast<const char*>(payload), size);
}

void BinaryWriter::WriteBool(bool value) {
    char byte = value ? 1 : 0;
    Field(BinaryKind::Bool, &byte, 1);
}

// Every integer type takes 8 payload bytes, 13 with the head, so a field's width does not depend
// on the C++ type. Negative values keep their two's complement bits: -1 is eight FF bytes.
void BinaryWriter::WriteInt(int64_t value) {
    std::string le;
    PutLE(le, static_cast<uint64_t>(value), 8);
    Field(BinaryKind::Int, le.data(), 8);
}

void BinaryWriter::WriteUInt(uint64_t value) {
    std::string le;
    PutLE(le, value, 8);
    Field(BinaryKind::UInt, le.data(), 8);
}

void BinaryWriter::WriteDouble(double value) {
    static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
    uint64_t bits = 0;
    // Copying the bits keeps the exact value, including NaN payloads and negative zero, without
    // breaking aliasing rules.
    std::memcpy(&bits, &value, 8);
    std::string le;
    PutLE(le, bits, 8);
    Field(BinaryKind::Double, le.data(), 8);
}

void BinaryWriter::WriteString(std::string_view value) { Field(BinaryKind::String, value.data(), value.size()); }

// Counts itself in the parent before it joins open_; the other way round it would count itself as
// its own child.
void BinaryWriter::Begin(BinaryKind kind) {
    CountOne();
    bytes_.push_back(static_cast<char>(kind));
    size_t lengthAt = bytes_.size();
    PutLE(bytes_, 0, 4);  // length, patched by End()
    PutLE(bytes_, 0, 4);  // field count, patched by End()
    open_.push_back({lengthAt, 0});
}

void BinaryWriter::End() {
    if (open_.empty()) return;
    Open block = open_.back();
    open_.pop_back();
    // The length covers the count and the fields, not the kind byte or itself. A record with one
    // bool is 15 bytes: lengthAt is 1, so the length is 15 - 1 - 4 = 10, made of 4 for the count
    // and 6 for the bool.
    size_t length = bytes_.size() - block.lengthAt - 4;
    if (length > UINT32_MAX) {
        ok_ = false;
        return;
    }
    PatchLE(bytes_, block.lengthAt, length, 4);
    PatchLE(bytes_, block.lengthAt + 4, block.count, 4);
}

// ---------------------------------------------------------------- reader

base::Result<std::string_view> BinaryReader::Field(BinaryKind kind) {
    if (used_ >= count_) return base::Fail("no more fields");
    // pos_ never passes the end, because it moves only after the length check below, so this
    // subtraction cannot wrap.
    if (bytes_.size() - pos_ < kFieldHead) return base::Fail("truncated field");
    auto found = static_cast<BinaryKind>(static_cast<unsigned char>(bytes_[pos_]));
    // A mismatch returns before pos_ and used_ change, so the same field can still be read as
    // another kind. The found kind is printed as a number because it may match no enumerator.
    if (found != kind) {
        return base::Fail(std::string("expected a ") + KindName(kind) + " field, found kind " +
                          std::to_string(static_cast<int>(found)));
    }
    uint64_t length = GetLE(bytes_, pos_ + 1, 4);
    if (length > bytes_.size() - pos_ - kFieldHead) return base::Fail("field longer than the data");
    std::string_view payload = bytes_.substr(pos_ + kFieldHead, static_cast<size_t>(length));
    pos_ += kFieldHead + static_cast<size_t>(length);
    ++used_;
    return payload;
}

base::Result<bool> BinaryReader::ReadBool() {
    auto payload = Field(BinaryKind::Bool);
    if (!payload) return base::Fail(payload.error());
    // Any byte other than 0 or 1 is rejected, not taken as true.
    if (payload->size() != 1 || static_cast<unsigned char>((*payload)[0]) > 1) return base::Fail("malformed bool");
    return (*payload)[0] == 1;
}

base::Result<int64_t> BinaryReader::ReadInt() {
    auto payload = Field(BinaryKind::Int);
    if (!payload) return base::Fail(payload.error());
    if (payload->size() != 8) return base::Fail("malformed int");
    return static_cast<int64_t>(GetLE(*payload, 0, 8));
}

base::Result<uint64_t> BinaryReader::ReadUInt() {
    auto payload = Field(BinaryKind::UInt);
    if (!payload) return base::Fail(payload.error());
    if (payload->size() != 8) return base::Fail("malformed uint");
    return GetLE(*payload, 0, 8);
}

base::Result<double> BinaryReader::ReadDouble() {
    auto payload = Field(BinaryKind::Double);
    if (!payload) return base::Fail(payload.error());
    if (payload->size() != 8) return base::Fail("malformed double");
    uint64_t bits = GetLE(*payload, 0, 8);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}

base::Result<std::string> BinaryReader::ReadString() {
    auto payload = Field(BinaryKind::String);
    if (!payload) return base::Fail(payload.error());
    return std::string(*payload);
}

// The depth limit bounds the recursion that nested input can cause. On success this reader has
// already moved past the whole block, so fields the caller leaves unread inside do not disturb
// what follows.
base::Result<BinaryReader> BinaryReader::Enter(BinaryKind kind) {
    if (depth_ >= kMaxDepth) return base::Fail("values nested too deeply");
    auto payload = Field(kind);
    if (!payload) return base::Fail(payload.error());
    if (payload->size() < 4) return base::Fail(std::string("malformed ") + KindName(kind));
    uint64_t count = GetLE(*payload, 0, 4);
    // Every field takes at least its head: a count the bytes cannot hold is corrupt.
    if (count > (payload->size() - 4) / kFieldHead) return base::Fail(std::string("malformed ") + KindName(kind));
    BinaryReader inner(payload->substr(4), depth_ + 1);
    // Replaces the top-level default, so reads stop at the stored count. The bound checked above
    // also matters to the vector codec, which reserves Count() items up front.
    inner.count_ = static_cast<uint32_t>(count);
    return inner;
}

// ---------------------------------------------------------------- files

void BinarySerialize::FormatPath(std::string& path, std::string& name) {
    // Doubled backslashes go first; the other way round each pair would turn into two slashes.
    std::string text = base::ReplaceAll(path, "\\\\", "/");
    text = base::ReplaceAll(text, "\\", "/");
    size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        name = text;
        path.clear();
        return;
    }
    name = text.substr(slash);
    path = text.substr(0, slash);
}

void BinarySerialize::SetPersistentDataPath(std::string folder) {
    std::lock_guard lock(Folder().mutex);
    Folder().folder = std::move(folder);
}

std::string BinarySerialize::PersistentDataPath() {
    {
        // The lock ends with this block, and the caller gets a copy that a later
        // SetPersistentDataPath cannot change.
        std::lock_guard lock(Folder().mutex);
        if (!Folder().folder.empty()) return Folder().folder;
    }
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

// Header layout: 4 bytes of magic, 2 of version, 2 of flags, 8 of length. A 13-byte value makes a
// 29-byte file.
std::string BinarySerialize::Frame(std::string_view value) {
    std::string out;
    out.reserve(kHeaderSize + value.size());
    out += kMagic;
    PutLE(out, kFormatVersion, 2);
    PutLE(out, 0, 2);  // flags, none defined
    PutLE(out, value.size(), 8);
    out += value;
    return out;
}

// Returns a view into `file`, which must stay alive as long as the result is used.
base::Result<std::string_view> BinarySerialize::Unframe(std::string_view file) {
    if (file.size() < kHeaderSize || file.substr(0, 4) != kMagic) return base::Fail("not a binary serialisation file");
    uint64_t version = GetLE(file, 4, 2);
    if (version == 0 || version > kFormatVersion) {
        return base::Fail("unsupported binary serialisation version " + std::to_string(version));
    }
    uint64_t length = GetLE(file, 8, 8);
    // The match must be exact, so both a truncated file and one with extra bytes at the end are
    // refused.
    if (length != file.size() - kHeaderSize) return base::Fail("binary serialisation file of the wrong length");
    return file.substr(kHeaderSize);
}

base::Result<std::string> BinarySerialize::PrepareFile(const std::string& path, std::string_view operation,
                                                       std::string_view logFormat) {
    std::string folderPart = path, name;
    FormatPath(folderPart, name);
    const std::string root = PersistentDataPath();
    std::string folder = root + "/" + folderPart;
    // Where the file really is must stay below the folder, so a save name cannot
    // reach another file of the device.
    auto realRoot = base::ResolveAsSystem(root);
    auto realFile = base::ResolveAsSystem(folder + name);
    if (path.find('\0') != std::string::npos || !realRoot || !realFile || !base::IsInside(*realRoot, *realFile) ||
        *realFile == *realRoot) {
        const std::string why = "the file is not inside the persistent-data folder";
        Framework::Lua::ReportRefusedPath(operation, path, why);
        return base::Fail(std::string(operation) + ": " + why + ": " + Framework::Lua::PathForLog(path));
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return base::Fail("cannot create " + folder + ": " + ec.message());
    std::string file = folder + name;
    engine::Log::Format(engine::LogLevel::Log, logFormat, file);
    return file;
}

base::Status BinarySerialize::WriteFile(const std::string& file, std::string_view value) {
    return base::WriteFileAtomic(file, Frame(value));
}

base::Result<std::string> BinarySerialize::ReadFile(const std::string& file) {
    auto bytes = base::ReadFile(file);
    if (!bytes) return base::Fail(bytes.error());
    auto body = Unframe(*bytes);
    if (!body) return base::Fail(Failed("反序列化失败原因是: ", body.error()).error());
    // The body is a view into the local `bytes`, so it has to be copied out before returning.
    return std::string(*body);
}

base::Status BinarySerialize::Failed(std::string_view prefix, const std::string& message) {
    engine::Log::Error(std::string(prefix) + message);
    return base::Fail(message);
}

}  // namespace Common::Template
