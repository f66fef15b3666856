#pragma once
// DialogueTreeController: the component that owns and runs a dialogue tree on a scene
// object. Its graph comes from its "graph" field (an object tree can carry the graph
// inline, as a JSON object, or as JSON text) or from LoadGraph; each controller builds
// its own tree from it, on first use. The controller's transform is the tree's agent,
// and a DialogueActor on the same object is the actor who starts the dialogue.
//
//   auto* chat = go->AddComponent<DialogueTreeController>();
//   chat->LoadGraph(json);
//   chat->StartDialogue([](bool success) { ... });
//
// A tree replaced while it runs is stopped and kept until the controller's next
// update, so a handler of that very tree may replace it safely. Destroying the
// controller stops its dialogue (with failure).
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Value.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/GraphLoader.h"

namespace engine::dialogue {

// A dialogue graph as a component field holds it (the parsed JSON).
struct DialogueGraphSpec {
    Value value;
    bool empty() const { return value.IsNull(); }
};

class DialogueTreeController : public Behaviour {
    STOREY_COMPONENT(DialogueTreeController)

  public:
    DialogueGraphSpec graph;

    ~DialogueTreeController() override;

    // The controller's tree: built from `graph` the first time it is asked for (null
    // when there is no graph or it does not load; the reason is logged).
    DialogueTree* dialogue();
    // Replaces the tree with one loaded from `json`; on failure the current one stays.
    base::Status LoadGraph(std::string_view json, const GraphLoadOptions& options = {});
    void SetDialogue(std::unique_ptr<DialogueTree> tree);

    void StartDialogue(std::function<void(bool success)> onFinish = {});
    void StopDialogue(bool success = true);
    void PauseDialogue();
    void ResumeDialogue();
    bool isRunning() const { return tree_ && tree_->isRunning(); }
    bool isPaused() const { return tree_ && tree_->isPaused(); }
    Blackboard* blackboard() { return dialogue() ? tree_->blackboard() : nullptr; }

    static void DeclareFields(FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("graph", &DialogueTreeController::graph);
    }

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    std::unique_ptr<DialogueTree> tree_;
    std::vector<std::unique_ptr<DialogueTree>> retired_;
    bool builtFromSpec_ = false;
};

}  // namespace engine::dialogue

namespace engine {

// {"graph": {...}} or {"graph": "<JSON text>"}; null for none.
template <>
struct FieldCodec<dialogue::DialogueGraphSpec> {
    static Value Save(const dialogue::DialogueGraphSpec& spec) { return spec.value; }
    static bool Load(const Value& v, dialogue::DialogueGraphSpec& out, const FieldLoadContext&) {
        if (v.IsNull() || v.IsObject()) {
            out.value = v;
            return true;
        }
        if (!v.IsString()) return false;
        auto parsed = Value::ParseJson(v.AsString());
        if (!parsed || !parsed->IsObject()) return false;
        out.value = std::move(*parsed);
        return true;
    }
};

}  // namespace engine
