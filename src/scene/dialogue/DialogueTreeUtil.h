#pragma once
// DialogueTreeUtil: subscribes the scripts' dialogue presenter to the dialogue
// runtime's class-wide events in one call. Handlers already subscribed stay; an empty
// (nil) handler adds nothing.
#include <functional>

#include "common/Singleton.h"
#include "engine/dialogue/DialogueTree.h"

class DialogueTreeUtil : public Common::Template::Singleton<DialogueTreeUtil> {
  public:
    using TreeHandler = std::function<void(engine::dialogue::DialogueTree*)>;
    using SubtitlesHandler = std::function<void(const engine::dialogue::SubtitlesRequestInfo&)>;
    using ChoicesHandler = std::function<void(const engine::dialogue::MultipleChoiceRequestInfo&)>;

    static void InitDialogueTree(TreeHandler OnDialogueStarted, TreeHandler OnDialoguePaused,
                                 TreeHandler OnDialogueFinished, SubtitlesHandler OnSubtitlesRequest,
                                 ChoicesHandler OnMultipleChoiceRequest);
};
