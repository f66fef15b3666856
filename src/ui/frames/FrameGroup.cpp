#include "ui/frames/FrameGroup.h"

#include <utility>

#include "base/Strings.h"
#include "content/Assets.h"
#include "data/Serialization.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "resources/ResManager.h"

namespace Game {

namespace {

// One configuration entry, "name = address": split at the first "=" (an address may
// hold more of them), both sides trimmed. None without an "=".
std::optional<Frame> ParseEntry(std::string_view entry) {
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return Frame(base::Trim(entry.substr(0, eq)), base::Trim(entry.substr(eq + 1)));
}

}  // namespace

std::optional<std::string> FrameGroup::selectedFrameName() const {
    if (m_frame < 0 || m_frame >= static_cast<int>(m_frames.size())) return std::nullopt;
    return m_frames[static_cast<size_t>(m_frame)].name;
}

void FrameGroup::SetFrames(std::vector<Frame> frames) {
    m_frames = std::move(frames);
    m_frame = -1;
    showPending_ = false;
    ++listVersion_;
}

Frame* FrameGroup::FrameAt(int index, uint64_t version) {
    if (version != listVersion_ || index < 0 || index >= static_cast<int>(m_frames.size())) return nullptr;
    return &m_frames[static_cast<size_t>(index)];
}

void FrameGroup::Start() {
    // The group's only child is the frame it shows: anything the template left there goes.
    engine::Transform* self = transform();
    for (engine::Transform* child : std::vector<engine::Transform*>(self->children())) {
        engine::Log::Write(engine::LogLevel::Log, "Frame group removes a child it did not create");
        engine::Destroy(child->gameObject());
    }
    if (!m_config.RuntimeKeyIsValid()) {
        OnLoadConfigCompleted(nullptr);
        return;
    }
    engine::Handle<FrameGroup> weak(this);
    content::AsyncOperationHandle load = m_config.LoadAssetAsync(content::types::TextAsset);
    if (!load.IsValid()) {  // no package: the editor's frames are all there is
        OnLoadConfigCompleted(nullptr);
        return;
    }
    load.Completed([weak](content::AsyncOperationHandle done) {
        FrameGroup* group = weak.get();
        if (!group || group->IsDestroyPending()) return;
        if (done.Status() != content::AsyncOperationStatus::Succeeded)
            engine::Log::Format(engine::LogLevel::Error, "FrameGroup on '{0}': the configuration '{1}' did not load: {2}",
                                group->name(), group->m_config.AssetId(), done.OperationException());
        group->OnLoadConfigCompleted(done.ResultObjectAs<content::TextAsset>());
        // The text has been read: its load goes. Initialisation completes once, when the
        // selected frame's template is there (OnLoadConfigCompleted saw to that).
        group->m_config.ReleaseAsset();
    });
}

void FrameGroup::OnLoadConfigCompleted(const content::TextAsset* asset) {
    if (asset) {
        auto record = Common::Template::Serialization<std::string>::FromJson(asset->text());
        std::vector<Frame> parsed;
        bool ok = record.ok();
        if (ok) {
            for (const std::string& entry : record->target) {
                std::optional<Frame> frame = ParseEntry(entry);
                if (!frame) {
                    ok = false;
                    break;
                }
                parsed.push_back(std::move(*frame));
            }
        }
        if (!ok) {
            // Nothing of a configuration that does not read is taken.
            engine::Log::Write(engine::LogLevel::Error, std::string(kParseError) + asset->name());
        } else {
            for (size_t i = 0; i < parsed.size(); ++i) {
                if (i < m_frames.size())
                    m_frames[i] = std::move(parsed[i]);
                else
                    m_frames.push_back(std::move(parsed[i]));
                if (!targetFrameName.empty() && m_frames[i].name == targetFrameName) m_frame = static_cast<int>(i);
            }
            ++listVersion_;  // entries were replaced: nothing loading for the old ones lands in the new
        }
    }
    if (m_frames.empty()) return;  // nothing to show: the group stays uninitialised
    if (m_frame < 0 || m_frame >= static_cast<int>(m_frames.size())) m_frame = 0;
    engine::Handle<FrameGroup> weak(this);
    LoadFrame(m_frame, [weak](int) {
        if (FrameGroup* group = weak.get()) group->OnInitCompleted();
    });
}

void FrameGroup::OnInitCompleted() {
    if (m_initialized) return;
    m_initialized = true;
    if (targetFrameIndex_) {
        // A request by index made before the list was known names the frame it finds now.
        const int index = *targetFrameIndex_;
        targetFrameIndex_.reset();
        if (index >= 0 && index < static_cast<int>(m_frames.size()))
            targetFrameName = m_frames[static_cast<size_t>(index)].name;
    }
    const std::optional<std::string> selected = selectedFrameName();
    if (!targetFrameName.empty() && (!selected || *selected != targetFrameName))
        SetFrameByName(targetFrameName);
    else if (!m_defaultFrame.empty())
        SetFrameByName(m_defaultFrame);
    else if (selected)
        SetFrame(m_frame);
    else
        SetFrameByIndex(0);
}

void FrameGroup::SetFrameByName(const std::string& name) {
    if (!m_initialized) {
        targetFrameName = name;
        targetFrameIndex_.reset();
        return;
    }
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].name == name) {
            SetFrame(static_cast<int>(i));
            return;
        }
    }
    engine::Log::Format(engine::LogLevel::Warning, "FrameGroup on '{0}' has no frame named '{1}'", this->name(),
                        name);
}

void FrameGroup::SetFrameByIndex(int index) {
    if (!m_initialized) {
        targetFrameIndex_ = index;
        targetFrameName.clear();
        return;
    }
    if (index >= 0 && index < static_cast<int>(m_frames.size())) SetFrame(index);
}

void FrameGroup::SetFrame(int index) {
    if (index == m_frame) {
        if (shownFrame_ == index && shownVersion_ == listVersion_ && m_cur.get() && !m_cur->IsDestroyPending()) {
            if (frameChangeFunc) frameChangeFunc(m_cur->gameObject()->rectTransform());
            return;
        }
        if (showPending_) return;  // its template is on the way and is shown when it lands
    }
    m_frame = index;
    const uint64_t version = listVersion_;
    const uint64_t request = ++showRequest_;
    showPending_ = true;
    engine::Handle<FrameGroup> weak(this);
    LoadFrame(index, [weak, version, request](int loaded) {
        FrameGroup* group = weak.get();
        if (!group || group->IsDestroyPending()) return;
        // Another frame was asked for while this one loaded: only the last request shows.
        if (request != group->showRequest_) return;
        group->showPending_ = false;
        Frame* f = group->FrameAt(loaded, version);
        if (!f) return;
        engine::Prefab* prefab = f->tframe.get();
        if (!prefab) return;
        group->Clear();
        // Made in place under the group (local placement kept), so it wakes where it is shown.
        engine::GameObject* go = engine::Instantiate(*prefab, group->transform(), false);
        engine::Log::Format(engine::LogLevel::Log, "go->{0}", go->name());
        group->m_cur = go->transform();
        group->shownFrame_ = loaded;
        group->shownVersion_ = version;
        engine::RunReport::Summary(
            "frames", "frame group '" + group->gameObject()->name() + "' showed '" + f->name + "'");
        if (group->frameChangeFunc) group->frameChangeFunc(go->rectTransform());
        group = weak.get();  // the callback may have destroyed the group
        if (group && !group->IsDestroyPending()) group->RefreshFrameMaterial();
    });
}

void FrameGroup::LoadFrame(int index, std::function<void(int)> cb) {
    const uint64_t version = listVersion_;
    Frame* f = FrameAt(index, version);
    if (!f) return;
    if (f->tframe.get()) {
        cb(index);
        return;
    }
    engine::Handle<FrameGroup> weak(this);
    // Stores the template (when the result is one) in the frame the load was for.
    auto landed = [weak, index, version, cb = std::move(cb)](engine::Object* result) {
        FrameGroup* group = weak.get();
        if (!group || group->IsDestroyPending()) return;
        Frame* frame = group->FrameAt(index, version);
        if (!frame) return;
        if (auto* prefab = dynamic_cast<engine::Prefab*>(result))
            frame->tframe = prefab;
        else
            engine::Log::Format(engine::LogLevel::Warning, "FrameGroup on '{0}': frame '{1}' has no template",
                                group->name(), frame->name);
        cb(index);
    };
    if (f->templateRef.RuntimeKeyIsValid()) {
        content::AsyncOperationHandle load = f->templateRef.LoadAssetAsync();
        if (load.IsValid()) {
            load.Completed([landed](content::AsyncOperationHandle done) { landed(done.ResultObject()); });
            return;
        }
        landed(nullptr);
        return;
    }
    if (!f->addr.empty()) {
        loadedByAddress_ = true;
        const std::string addr = f->addr;  // the request may run the callback, which may change the list
        ResManager::Instance()->ALoadAsync(
            addr, this, [landed](const content::AsyncOperationHandle& done) { landed(done.ResultObject()); });
        return;
    }
    landed(nullptr);
}

void FrameGroup::RefreshFrameMaterial() {
    if (!m_Material) return;
    for (engine::Image* image : gameObject()->GetComponentsInChildren<engine::Image>(true)) image->SetMaterial(m_Material);
}

void FrameGroup::Clear() {
    if (engine::Transform* cur = m_cur.get()) engine::Destroy(cur->gameObject());
    m_cur.reset();
    shownFrame_ = -1;
}

void FrameGroup::OnDestroy() {
    frameChangeFunc = nullptr;
    for (Frame& f : m_frames) f.templateRef.ReleaseAsset();
    m_config.ReleaseAsset();
    if (loadedByAddress_ && ResManager::HasInstance()) ResManager::Instance()->AUnload(this);
}

void FrameGroup::DeclareFields(engine::FieldList& f) {
    engine::UIBehaviour::DeclareFields(f);
    f.Add("m_defaultFrame", &FrameGroup::m_defaultFrame);
    f.Add("m_frames", &FrameGroup::m_frames);
    f.Add("m_config", &FrameGroup::m_config);
    f.Add("m_Material", &FrameGroup::m_Material);
}

}  // namespace Game
