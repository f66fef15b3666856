#pragma once
// DialogueActor: a scene object that takes part in dialogues (a speaker). Nodes name
// their actor; the tree maps names to actors (DialogueTree::SetActorReference), and a
// DialogueTreeController's own object is the actor who starts its dialogue.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine::dialogue {

class DialogueActor : public Behaviour {
    STOREY_COMPONENT(DialogueActor)

  public:
    // The name dialogues show; empty: the object's name.
    std::string actorName;

    std::string ActorName() const { return actorName.empty() ? name() : actorName; }

    static void DeclareFields(FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("actorName", &DialogueActor::actorName);
    }
};

}  // namespace engine::dialogue
