/*
 * Maps a C++ asset type to the content type constant that a load requests, resolved at compile
 * time through one specialization per supported type.
 */
#pragma once
// The content type a typed load asks the package for: ALoadSyncEx<content::TextAsset>
// loads as "TextAsset", ALoadSyncEx<engine::Prefab> as "GameObject" ...
#include "content/Assets.h"
#include "content/ResourceLocation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace resources_detail {

// Has no definition, so a type without a specialization below stops the build instead of
// requesting some default type.
template <typename T>
struct ContentTypeOf;

// Specializations match the exact type: a class derived from engine::Object does not fall back to
// this one and needs its own entry.
template <>
struct ContentTypeOf<engine::Object> {
    static const content::ResourceType& Get() { return content::types::Object; }
};
template <>
struct ContentTypeOf<content::TextAsset> {
    static const content::ResourceType& Get() { return content::types::TextAsset; }
};
template <>
struct ContentTypeOf<content::Texture2D> {
    static const content::ResourceType& Get() { return content::types::Texture2D; }
};
template <>
struct ContentTypeOf<content::Sprite> {
    static const content::ResourceType& Get() { return content::types::Sprite; }
};
template <>
struct ContentTypeOf<content::AudioClip> {
    static const content::ResourceType& Get() { return content::types::AudioClip; }
};
template <>
struct ContentTypeOf<content::SpriteAtlas> {
    static const content::ResourceType& Get() { return content::types::SpriteAtlas; }
};
template <>
struct ContentTypeOf<content::Material> {
    static const content::ResourceType& Get() { return content::types::Material; }
};
template <>
struct ContentTypeOf<engine::Prefab> {
    static const content::ResourceType& Get() { return content::types::GameObject; }
};

}  // namespace resources_detail
