/*
 * Keeps a selected index into a list of options and mirrors that option's text and image in the
 * caption. Changes made through Set or the option functions refresh the caption themselves; code
 * that edits the public options list directly must call RefreshShownValue afterwards.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

void Dropdown::OptionData::DeclareFields(RecordFields<OptionData>& f) {
    f.Add("text", &OptionData::text);
    f.Add("image", &OptionData::image);
}

void Dropdown::Set(int v, bool notify) {
    // An empty list is handled apart because std::clamp requires its upper bound not to be below
    // the lower one. With three options, 9 becomes 2.
    const int clamped = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Setting the current index again neither refreshes nor notifies.
    if (clamped == value_) return;
    value_ = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::ClearOptions() {
    options.clear();
    // The reset is silent: onValueChanged is not invoked.
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // The index can be out of range, since SetValueField stores it unclamped; the caption is then
    // emptied and its image disabled.
    const bool valid = value_ >= 0 && value_ < static_cast<int>(options.size());
    if (Text* t = captionText.get())
        t->SetText(valid ? options[static_cast<size_t>(value_)].text : std::string());
    if (Image* i = captionImage.get()) {
        i->SetSprite(valid ? options[static_cast<size_t>(value_)].image : nullptr);
        i->SetEnabled(valid && options[static_cast<size_t>(value_)].image != nullptr);
    }
}

void Dropdown::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("captionText", &Dropdown::captionText);
    f.Add("captionImage", &Dropdown::captionImage);
    f.Add("template", &Dropdown::templateRect);
    f.Add("options", &Dropdown::options);
    f.AddProperty("value", &Dropdown::valueField, &Dropdown::SetValueField);
}

}  // namespace engine
