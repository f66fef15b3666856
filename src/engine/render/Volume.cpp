/*
 * Copies volume profiles, gives a volume its own copy on demand, and loads and saves profiles as
 * field values. An inline profile is built in a new object and handed over only after all its
 * parts have loaded, so a bad tree leaves the caller's profile alone. Copies rely on each
 * component's Clone.
 */
#include "engine/render/Volume.h"

#include <utility>

#include "engine/render/RenderAssets.h"

namespace engine {

namespace {

// A parameter of an inline component: written means overridden.
template <typename T>
bool LoadParameter(const Value& component, std::string_view key, VolumeParameter<T>& out,
                   const FieldLoadContext& context) {
    const Value* v = component.Find(key);
    // A missing key is a success that leaves the parameter not overridden; a written value
    // overrides even when it equals the default.
    if (!v) return true;
    T value = out.value;
    if (!FieldCodec<T>::Load(*v, value, context)) return false;
    out.Override(value);
    return true;
}

}  // namespace

std::unique_ptr<VolumeComponent> ColorAdjustments::Clone() const {
    // Copied field by field, so a new parameter has to be added here and in the loader below, or
    // copies and loaded profiles lose it.
    auto copy = std::make_unique<ColorAdjustments>();
    copy->active = active;
    copy->postExposure = postExposure;
    copy->contrast = contrast;
    copy->colorFilter = colorFilter;
    copy->hueShift = hueShift;
    copy->saturation = saturation;
    return copy;
}

std::shared_ptr<VolumeProfile> VolumeProfile::Create(std::string_view name) {
    return std::make_shared<VolumeProfile>(name);
}

std::shared_ptr<VolumeProfile> VolumeProfile::Copy() const {
    auto copy = Create(name() + " (Instance)");
    for (const auto& c : components_) copy->components_.push_back(c->Clone());
    return copy;
}

const std::shared_ptr<VolumeProfile>& Volume::profile() {
    // While sharedProfile still points at the copy made here, the same object is returned.
    // Assigning another profile makes the addresses differ, and the next call copies that one.
    if (sharedProfile && sharedProfile.get() != ownCopy_) {
        sharedProfile = sharedProfile->Copy();
        ownCopy_ = sharedProfile.get();
    }
    return sharedProfile;
}

void Volume::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("isGlobal", &Volume::isGlobal);
    f.Add("weight", &Volume::weight);
    f.Add("priority", &Volume::priority);
    // Bound to sharedProfile, which holds the volume's own copy once profile() has run.
    f.Add("profile", &Volume::sharedProfile);
}

Value FieldCodec<std::shared_ptr<VolumeProfile>>::Save(const std::shared_ptr<VolumeProfile>& profile) {
    return detail::SaveAsset(profile);
}

bool FieldCodec<std::shared_ptr<VolumeProfile>>::Load(const Value& v, std::shared_ptr<VolumeProfile>& out,
                                                      const FieldLoadContext& context) {
    // Null is a valid value: it clears the profile and counts as loaded.
    if (v.IsNull()) return out.reset(), true;
    if (const ObjectRef* ref = v.AsRef()) return detail::LoadLiveAsset(*ref, out, context);
    if (!v.IsObject()) return false;
    const Value* name = v.Find("name");
    if (name && !name->IsString()) return false;
    auto profile = VolumeProfile::Create(name ? std::string_view(name->AsString()) : std::string_view("Profile"));
    if (const Value* components = v.Find("components")) {
        if (!components->IsArray()) return false;
        for (const Value& c : components->AsArray()) {
            const Value* type = c.Find("type");
            // One component of an unknown kind rejects the whole profile.
            if (!type || type->AsString() != ColorAdjustments::kKind) return false;
            // Add returns a component that is already there, so a second entry writes over the
            // first, and parameters it leaves out keep the first one's values.
            auto& grading = profile->Add<ColorAdjustments>();
            if (const Value* active = c.Find("active"); active && !FieldCodec<bool>::Load(*active, grading.active, context))
                return false;
            if (!LoadParameter(c, "postExposure", grading.postExposure, context) ||
                !LoadParameter(c, "contrast", grading.contrast, context) ||
                !LoadParameter(c, "colorFilter", grading.colorFilter, context) ||
                !LoadParameter(c, "hueShift", grading.hueShift, context) ||
                !LoadParameter(c, "saturation", grading.saturation, context))
                return false;
        }
    }
    out = std::move(profile);
    return true;
}

}  // namespace engine
