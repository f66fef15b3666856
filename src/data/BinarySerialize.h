#pragma once
// BinarySerialize: objects saved to and loaded from files below the persistent
// data folder in our own byte format (docs/binary-serialize.md): a 16-byte
// versioned header and one value made of kind-tagged, length-prefixed fields.
//
// Supported out of the box: bool, integers, floating point, std::string,
// std::vector, std::map / std::unordered_map, and any class with
//     void BinaryWrite(Common::Template::BinaryWriter& out) const;
//     base::Status BinaryRead(Common::Template::BinaryReader& in);
// which writes / reads its fields in order (stored as a record). Other types
// can specialise Common::Template::BinaryCodec<T>.
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/Result.h"

namespace Common::Template {

enum class BinaryKind : uint8_t { Bool = 1, Int = 2, UInt = 3, Double = 4, String = 5, List = 6, Map = 7, Record = 8 };

class BinaryWriter {
public:
    void WriteBool(bool value);
    void WriteInt(int64_t value);
    void WriteUInt(uint64_t value);
    void WriteDouble(double value);
    void WriteString(std::string_view value);

    // A list, map or record: its fields are the values written until End().
    void Begin(BinaryKind kind);
    void End();

    template <typename T>
    void Write(const T& value);

    // The encoded value (without the file header). Valid once every Begin has its End.
    const std::string& Bytes() const { return bytes_; }
    // False once a field outgrew the format's 32-bit lengths.
    bool ok() const { return ok_; }

private:
    void Field(BinaryKind kind, const void* payload, size_t size);
    void CountOne();
    struct Open {
        size_t lengthAt;
        uint32_t count;
    };
    std::string bytes_;
    std::vector<Open> open_;
    bool ok_ = true;
};

class BinaryReader {
public:
    static constexpr int kMaxDepth = 64;

    explicit BinaryReader(std::string_view bytes, int depth = 0) : bytes_(bytes), depth_(depth) {}

    base::Result<bool> ReadBool();
    base::Result<int64_t> ReadInt();
    base::Result<uint64_t> ReadUInt();
    base::Result<double> ReadDouble();
    base::Result<std::string> ReadString();
    // Enters a list, map or record: the returned reader holds its fields and
    // Count() tells how many there are (for a map, twice the number of pairs).
    base::Result<BinaryReader> Enter(BinaryKind kind);

    template <typename T>
    base::Status Read(T& value);

    uint32_t Count() const { return count_; }
    uint32_t Remaining() const { return count_ - used_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

private:
    base::Result<std::string_view> Field(BinaryKind kind);
    std::string_view bytes_;
    size_t pos_ = 0;
    int depth_ = 0;
    uint32_t count_ = UINT32_MAX;  // a top-level reader holds one value
    uint32_t used_ = 0;
};

// How a type is written and read. Specialise for types of your own.
template <typename T, typename Enable = void>
struct BinaryCodec;

template <>
struct BinaryCodec<bool> {
    static void Write(BinaryWriter& out, bool value) { out.WriteBool(value); }
    static base::Status Read(BinaryReader& in, bool& value) {
        auto got = in.ReadBool();
        if (!got) return base::Fail(got.error());
        value = *got;
        return base::Ok();
    }
};

template <typename T>
struct BinaryCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Write(BinaryWriter& out, T value) {
        if constexpr (std::is_signed_v<T>) {
            out.WriteInt(value);
        } else {
            out.WriteUInt(value);
        }
    }
    static base::Status Read(BinaryReader& in, T& value) {
        if constexpr (std::is_signed_v<T>) {
            auto got = in.ReadInt();
            if (!got) return base::Fail(got.error());
            if (*got < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                *got > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                return base::Fail("integer out of range");
            }
            value = static_cast<T>(*got);
        } else {
            auto got = in.ReadUInt();
            if (!got) return base::Fail(got.error());
            if (*got > static_cast<uint64_t>(std::numeric_limits<T>::max())) return base::Fail("integer out of range");
            value = static_cast<T>(*got);
        }
        return base::Ok();
    }
};

template <typename T>
struct BinaryCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Write(BinaryWriter& out, T value) { out.WriteDouble(static_cast<double>(value)); }
    static base::Status Read(BinaryReader& in, T& value) {
        auto got = in.ReadDouble();
        if (!got) return base::Fail(got.error());
        value = static_cast<T>(*got);
        return base::Ok();
    }
};

template <>
struct BinaryCodec<std::string> {
    static void Write(BinaryWriter& out, const std::string& value) { out.WriteString(value); }
    static base::Status Read(BinaryReader& in, std::string& value) {
        auto got = in.ReadString();
        if (!got) return base::Fail(got.error());
        value = std::move(got.value());
        return base::Ok();
    }
};

template <typename T>
struct BinaryCodec<std::vector<T>> {
    static void Write(BinaryWriter& out, const std::vector<T>& list) {
        out.Begin(BinaryKind::List);
        for (const auto& item : list) out.Write(item);
        out.End();
    }
    static base::Status Read(BinaryReader& in, std::vector<T>& list) {
        auto inner = in.Enter(BinaryKind::List);
        if (!inner) return base::Fail(inner.error());
        list.clear();
        list.reserve(inner->Count());
        while (inner->Remaining() > 0) {
            T item{};
            if (auto status = inner->Read(item); !status) return status;
            list.push_back(std::move(item));
        }
        return base::Ok();
    }
};

namespace detail {
template <typename M>
struct MapCodec {
    static void Write(BinaryWriter& out, const M& map) {
        out.Begin(BinaryKind::Map);
        for (const auto& [key, value] : map) {
            out.Write(key);
            out.Write(value);
        }
        out.End();
    }
    static base::Status Read(BinaryReader& in, M& map) {
        auto inner = in.Enter(BinaryKind::Map);
        if (!inner) return base::Fail(inner.error());
        if (inner->Count() % 2 != 0) return base::Fail("map with an odd number of fields");
        map.clear();
        while (inner->Remaining() > 0) {
            typename M::key_type key{};
            typename M::mapped_type value{};
            if (auto status = inner->Read(key); !status) return status;
            if (auto status = inner->Read(value); !status) return status;
            map.emplace(std::move(key), std::move(value));
        }
        return base::Ok();
    }
};

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(std::declval<const T&>().BinaryWrite(std::declval<BinaryWriter&>())),
                               decltype(std::declval<T&>().BinaryRead(std::declval<BinaryReader&>()))>>
    : std::true_type {};
}  // namespace detail

template <typename K, typename V, typename C, typename A>
struct BinaryCodec<std::map<K, V, C, A>> : detail::MapCodec<std::map<K, V, C, A>> {};
template <typename K, typename V, typename H, typename E, typename A>
struct BinaryCodec<std::unordered_map<K, V, H, E, A>> : detail::MapCodec<std::unordered_map<K, V, H, E, A>> {};

template <typename T>
struct BinaryCodec<T, std::enable_if_t<detail::IsRecord<T>::value>> {
    static void Write(BinaryWriter& out, const T& value) {
        out.Begin(BinaryKind::Record);
        value.BinaryWrite(out);
        out.End();
    }
    static base::Status Read(BinaryReader& in, T& value) {
        auto inner = in.Enter(BinaryKind::Record);
        if (!inner) return base::Fail(inner.error());
        // Fields a newer writer appended are left unread.
        return value.BinaryRead(*inner);
    }
};

template <typename T>
void BinaryWriter::Write(const T& value) {
    BinaryCodec<T>::Write(*this, value);
}

template <typename T>
base::Status BinaryReader::Read(T& value) {
    return BinaryCodec<T>::Read(*this, value);
}

class BinarySerialize {
public:
    // Format version written into every file header.
    static constexpr uint16_t kFormatVersion = 1;

    // "a\\b\\c.bin" -> path "a/b", name "/c.bin". Doubled backslashes, then single
    // ones, become "/"; the text is split at the last "/", which starts `name`.
    // Without a "/", `name` is the whole text and `path` is empty.
    static void FormatPath(std::string& path, std::string& name);

    // The folder the files live below (the engine's persistent data folder).
    // Until it is set, the current working folder.
    static void SetPersistentDataPath(std::string folder);
    static std::string PersistentDataPath();

    // Writes `data` to the persistent data folder + "/" + `path`. The folder is
    // created when missing; the file is replaced in one step. A path that leads out
    // of the folder (by "..", or by a symbolic link in it) is refused with an error
    // line, for Deserialize too.
    template <typename T>
    static base::Status Serialize(const std::string& path, const T& data) {
        auto file = PrepareFile(path, "BinarySerialize.Serialize", "Binary Serialize file {0}");
        if (!file) return base::Fail(file.error());
        BinaryWriter writer;
        writer.Write(data);
        if (!writer.ok()) return Failed("序列化失败原因是: ", "a field is larger than 4 GiB");
        return WriteFile(*file, writer.Bytes());
    }

    template <typename T>
    static base::Result<T> Deserialize(const std::string& path) {
        auto file = PrepareFile(path, "BinarySerialize.Deserialize", "Binary Deserialize file {0}");
        if (!file) return base::Fail(file.error());
        auto body = ReadFile(*file);
        if (!body) return base::Fail(body.error());
        BinaryReader reader(*body);
        T value{};
        if (auto status = reader.Read(value); !status) return base::Fail(Failed("反序列化失败原因是: ", status.error()).error());
        if (!reader.AtEnd()) return base::Fail(Failed("反序列化失败原因是: ", "unexpected bytes after the value").error());
        return value;
    }

    // The whole file image (header and value) of an encoded value, and back.
    static std::string Frame(std::string_view value);
    static base::Result<std::string_view> Unframe(std::string_view file);

private:
    static base::Result<std::string> PrepareFile(const std::string& path, std::string_view operation,
                                                 std::string_view logFormat);
    static base::Status WriteFile(const std::string& file, std::string_view value);
    static base::Result<std::string> ReadFile(const std::string& file);
    static base::Status Failed(std::string_view prefix, const std::string& message);
};

}  // namespace Common::Template
