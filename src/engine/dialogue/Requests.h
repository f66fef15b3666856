#pragma once
// What a dialogue asks its presenter (the scripts) to show, and how the presenter
// answers. Both are plain values: copies share the statement and the answer, and the
// answer acts once (a later call, or one after the dialogue has moved on or stopped,
// is ignored with a warning).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/dialogue/DialogueActor.h"
#include "engine/dialogue/Statement.h"

namespace engine::dialogue {

// Show one line; call Continue when it has been read.
struct SubtitlesRequestInfo {
    Handle<DialogueActor> actor;                 // the speaker, or none
    std::shared_ptr<const Statement> statement;  // the line as shown (blackboard names filled in)
    std::function<void()> Continue;

    void CallContinue() const {
        if (Continue) Continue();
    }
};

// Offer options; call SelectOption with the index of the one picked.
struct MultipleChoiceRequestInfo {
    struct Option {
        std::shared_ptr<const Statement> statement;
        int index = 0;  // what SelectOption takes for this option
    };

    Handle<DialogueActor> actor;
    std::vector<Option> options;  // in the order the node lists them
    float availableTime = 0;      // seconds the player has; 0: no limit
    std::function<void(int)> SelectOption;
    bool showLastStatement = false;  // the line said just before stays on screen

    void CallSelectOption(int index) const {
        if (SelectOption) SelectOption(index);
    }
};

}  // namespace engine::dialogue
