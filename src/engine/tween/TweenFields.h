#pragma once
// How the tween components' settings are written in object trees: enums by
// name ("Yoyo", "CatmullRom") or by number, axis sets as letters ("XZ") or a
// mask number. See docs/content-format.md ("Tween components").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Fields.h"
#include "engine/tween/Path.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

// A set of axes (kAxisX | kAxisY | kAxisZ) as a field.
struct AxisSet {
    uint8_t bits = 0;
};

// "X", "xz", "XYZ", "" and back; none for other letters.
std::optional<uint8_t> AxesFromText(std::string_view text);
std::string AxesText(uint8_t bits);

template <typename E>
struct EnumName {
    E value;
    const char* name;
};

// Reads an enum written by name or by number (0 .. count-1).
template <typename E, size_t N>
bool LoadNamedEnum(const Value& v, E& out, const EnumName<E> (&names)[N]) {
    if (v.IsString()) {
        for (const auto& n : names)
            if (v.AsString() == n.name) return out = n.value, true;
        return false;
    }
    if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() >= static_cast<int64_t>(N)) return false;
    out = static_cast<E>(v.AsInt());
    return true;
}
template <typename E, size_t N>
Value SaveNamedEnum(E value, const EnumName<E> (&names)[N]) {
    for (const auto& n : names)
        if (n.value == value) return Value(n.name);
    return Value(static_cast<int64_t>(value));
}

inline constexpr EnumName<LoopType> kLoopTypeNames[] = {
    {LoopType::Restart, "Restart"}, {LoopType::Yoyo, "Yoyo"}, {LoopType::Incremental, "Incremental"}};
inline constexpr EnumName<PathType> kPathTypeNames[] = {{PathType::CatmullRom, "CatmullRom"},
                                                        {PathType::Linear, "Linear"}};

}  // namespace engine::tween

namespace engine {

template <>
struct FieldCodec<tween::LoopType> {
    static Value Save(tween::LoopType v) { return tween::SaveNamedEnum(v, tween::kLoopTypeNames); }
    static bool Load(const Value& v, tween::LoopType& out, const FieldLoadContext&) {
        return tween::LoadNamedEnum(v, out, tween::kLoopTypeNames);
    }
};

template <>
struct FieldCodec<tween::PathType> {
    static Value Save(tween::PathType v) { return tween::SaveNamedEnum(v, tween::kPathTypeNames); }
    static bool Load(const Value& v, tween::PathType& out, const FieldLoadContext&) {
        return tween::LoadNamedEnum(v, out, tween::kPathTypeNames);
    }
};

template <>
struct FieldCodec<tween::AxisSet> {
    static Value Save(tween::AxisSet v) { return Value(tween::AxesText(v.bits)); }
    static bool Load(const Value& v, tween::AxisSet& out, const FieldLoadContext&) {
        if (v.IsString()) {
            auto bits = tween::AxesFromText(v.AsString());
            if (!bits) return false;
            out.bits = *bits;
            return true;
        }
        if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() > 7) return false;
        out.bits = static_cast<uint8_t>(v.AsInt());
        return true;
    }
};

}  // namespace engine
