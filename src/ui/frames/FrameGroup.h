#pragma once
// Game::FrameGroup: shows one of a set of named frames (UI templates such as
// decorative borders) as its only child, switched by name or index.
//
//   frames from a configuration text {"target": ["Gold = Assets/UI/Frames/Gold.prefab", ...]}
//   (the list record of data/Serialization.h; each entry is split at its first "=",
//   both sides trimmed), from the frames set in the template, or both: entry i of
//   the configuration replaces frame i of the template's list, or is appended.
//
//   group->SetFrameChangeFunc([](engine::RectTransform* shown) { ... });
//   group->SetFrameByName("Gold");   // before the group is ready: remembered for then
//
// When it starts, the group removes whatever children its object has, reads the
// configuration (when one is set), selects the requested frame (or the first) and
// loads its template; once that load finishes the group is initialised and shows
// the requested frame, else the default frame, else the selected one. A frame's
// template loads on first use, through its content reference when that names an
// asset, otherwise through ResManager by address with the group as owner; it stays
// loaded until the group goes. Showing a frame replaces the instance shown before,
// gives every image in it the group's material (when one is set) and tells the
// frame-change function. Only the last frame asked for is shown: a load that
// finishes after another request is not, so quick switches end on the last one,
// and asking again for a frame whose template is still loading adds nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetReference.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/ui/Assets.h"
#include "engine/ui/UIBehaviour.h"

namespace content {
class TextAsset;
}

namespace Game {

// One named frame: its template by content reference or by address.
struct Frame {
    std::string name;
    content::AssetReference templateRef;
    std::string addr;
    engine::Handle<engine::Prefab> tframe;  // the loaded template, while its load is held

    Frame() = default;
    Frame(std::string n, std::string a) : name(std::move(n)), addr(std::move(a)) {}

    const std::string& Name() const { return name; }
    const content::AssetReference& TemplateRef() const { return templateRef; }
    const std::string& Addr() const { return addr; }
    engine::Prefab* TFrame() const { return tframe.get(); }

    // Fields "name", "templateRef" ({"assetId": ...}), "addr".
    static void DeclareFields(engine::RecordFields<Frame>& f) {
        f.Add("name", &Frame::name);
        f.Add("templateRef", &Frame::templateRef);
        f.Add("addr", &Frame::addr);
    }
};

class FrameGroup : public engine::UIBehaviour {
    STOREY_COMPONENT(FrameGroup)

  public:
    using FrameChangeFunc = std::function<void(engine::RectTransform*)>;

    // The error written when the configuration text cannot be read; the asset's name follows.
    static constexpr const char* kParseError = "Frame group json parse error! Name->";

    FrameGroup() = default;

    void SetFrameChangeFunc(FrameChangeFunc func) { frameChangeFunc = std::move(func); }
    // Shows the first frame with that name (a name no frame has changes nothing, logged).
    // Before the group is initialised it only records the request.
    void SetFrameByName(const std::string& name);
    // Shows the frame at `index` (0-based) when there is one. Before the group is
    // initialised it records the request; it is resolved against the list then.
    void SetFrameByIndex(int index);

    const std::string& DefaultFrame() const { return m_defaultFrame; }
    void SetDefaultFrame(std::string name) { m_defaultFrame = std::move(name); }
    const std::vector<Frame>& Frames() const { return m_frames; }
    // Replaces the list. The shown instance stays until another frame is shown; loads
    // still running for the old list are not shown.
    void SetFrames(std::vector<Frame> frames);
    const content::AssetReference& Config() const { return m_config; }
    void SetConfig(content::AssetReference config) { m_config = std::move(config); }
    const std::shared_ptr<engine::Material>& Material() const { return m_Material; }
    void SetMaterial(std::shared_ptr<engine::Material> material) { m_Material = std::move(material); }

    bool initialized() const { return m_initialized; }
    // The shown instance (null when none), and the selected frame's name (none when no
    // frame is selected).
    engine::Transform* current() const { return m_cur.get(); }
    std::optional<std::string> selectedFrameName() const;

    // Fields "m_defaultFrame", "m_frames", "m_config", "m_Material".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void OnLoadConfigCompleted(const content::TextAsset* asset);
    void OnInitCompleted();
    void SetFrame(int index);
    // Runs `cb` with the frame's index once its template is available (at once when it
    // is loaded, or when it has nothing to load from).
    void LoadFrame(int index, std::function<void(int)> cb);
    void RefreshFrameMaterial();
    void Clear();
    // The frame at `index` if the list has one and it still is the list `version` named.
    Frame* FrameAt(int index, uint64_t version);

    std::string m_defaultFrame;
    std::vector<Frame> m_frames;
    content::AssetReference m_config;
    std::shared_ptr<engine::Material> m_Material;
    engine::Handle<engine::Transform> m_cur;
    int m_frame = -1;  // index of the selected frame in m_frames, -1 when none
    bool m_initialized = false;
    FrameChangeFunc frameChangeFunc;
    std::string targetFrameName;
    std::optional<int> targetFrameIndex_;  // a request by index made before initialisation
    uint64_t listVersion_ = 0;             // moves on whenever the list is replaced
    uint64_t showRequest_ = 0;             // the last SetFrame that loads: only it shows
    bool showPending_ = false;             // ... and it has not landed yet
    int shownFrame_ = -1;                  // the frame m_cur is an instance of
    uint64_t shownVersion_ = 0;            // ... in the list of this version
    bool loadedByAddress_ = false;         // the group owns loads in ResManager
};

}  // namespace Game
