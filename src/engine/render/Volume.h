#pragma once
// Post-processing volumes: a Volume ("Volume") applies the overrides of its profile to
// the cameras inside it (everywhere when global). Headless nothing is drawn; the values
// are what the game sets and tools read.
//
//   auto profile = engine::VolumeProfile::Create("Day");
//   auto& grading = profile->Add<engine::ColorAdjustments>();
//   grading.colorFilter.Override(engine::Color(1, 0.9f, 0.8f));
//   auto* volume = go->AddComponent<engine::Volume>();
//   volume->sharedProfile = profile;
//   if (auto* c = volume->profile()->TryGet<engine::ColorAdjustments>()) c->active = true;
//
// `sharedProfile` is the profile as given (shared with every volume that names it);
// `profile()` gives the volume's own copy, made on first use, as the renderers'
// materials() do.
//
// In object trees: "profile": {"name": "Day", "components": [{"type": "ColorAdjustments",
// "active": true, "colorFilter": [1, 0.9, 0.8], "postExposure": 0.5}]}: a parameter
// written is overridden, one left out is not.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Asset.h"

namespace engine {

// A value an override sets, and whether it sets it.
template <typename T>
struct VolumeParameter {
    T value{};
    bool overrideState = false;
    void Override(T v) {
        value = v;
        overrideState = true;
    }
};

// An override of a profile; an engine object, so scripts hold it by a weak handle
// (it goes with its profile).
class VolumeComponent : public Object {
  public:
    virtual const char* kind() const = 0;
    virtual std::unique_ptr<VolumeComponent> Clone() const = 0;
    bool active = true;
};

// Colour grading: exposure, contrast, a colour filter multiplied into the picture, hue
// shift and saturation.
class ColorAdjustments final : public VolumeComponent {
  public:
    static constexpr const char* kKind = "ColorAdjustments";
    const char* kind() const override { return kKind; }
    const char* TypeName() const override { return kKind; }
    std::unique_ptr<VolumeComponent> Clone() const override;

    VolumeParameter<float> postExposure;
    VolumeParameter<float> contrast;
    VolumeParameter<Color> colorFilter{Color::White(), false};
    VolumeParameter<float> hueShift;
    VolumeParameter<float> saturation;
};

class VolumeProfile final : public Asset {
  public:
    static std::shared_ptr<VolumeProfile> Create(std::string_view name = "Profile");
    explicit VolumeProfile(std::string_view name) : Asset(name) {}
    // A copy with copies of the components, named "<name> (Instance)".
    std::shared_ptr<VolumeProfile> Copy() const;

    // The component of kind T, or null.
    template <typename T>
    T* TryGet() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    bool Has() const {
        return TryGet<T>() != nullptr;
    }
    // The component of kind T, added when there is none.
    template <typename T>
    T& Add() {
        if (T* t = TryGet<T>()) return *t;
        components_.push_back(std::make_unique<T>());
        return static_cast<T&>(*components_.back());
    }
    template <typename T>
    void Remove() {
        std::erase_if(components_, [](const auto& c) { return dynamic_cast<T*>(c.get()) != nullptr; });
    }
    const std::vector<std::unique_ptr<VolumeComponent>>& components() const { return components_; }

    const char* TypeName() const override { return "VolumeProfile"; }

  private:
    std::vector<std::unique_ptr<VolumeComponent>> components_;
};

class Volume final : public Behaviour {
    STOREY_COMPONENT(Volume)

  public:
    bool isGlobal = true;
    float weight = 1;
    float priority = 0;
    std::shared_ptr<VolumeProfile> sharedProfile;
    // The volume's own copy of sharedProfile (made on first use; null without one).
    const std::shared_ptr<VolumeProfile>& profile();

    // Fields: "isGlobal", "weight", "priority", "profile".
    static void DeclareFields(FieldList& f);

  private:
    const VolumeProfile* ownCopy_ = nullptr;
};

template <>
struct FieldCodec<std::shared_ptr<VolumeProfile>> {
    static Value Save(const std::shared_ptr<VolumeProfile>& profile);
    static bool Load(const Value& v, std::shared_ptr<VolumeProfile>& out, const FieldLoadContext& context);
};

}  // namespace engine
