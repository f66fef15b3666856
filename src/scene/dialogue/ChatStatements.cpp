#include "scene/dialogue/ChatStatements.h"

#include "engine/core/EngineLocal.h"
#include "engine/core/Random.h"
#include "engine/dialogue/GraphLoader.h"
#include "localisation/LocalizationManager.h"

namespace {

// The shared localisation step of both statement kinds.
void LocalizeFields(bool enabled, const std::string& textID, const std::string& nameID, std::string& text,
                    std::string& name) {
    if (!enabled) return;
    LocalizationManager* texts = LocalizationManager::Instance();
    if (!textID.empty()) text = texts->GetValue(std::string_view(textID), false);
    if (!nameID.empty()) name = texts->GetValue(std::string_view(nameID), false);
}

}  // namespace

bool& PhoneChatStatement::IsNoteData() {
    static engine::EngineLocal<bool> flag;
    return flag.get();
}

int PhoneChatStatement::GetUid() {
    int uid = 0;
    for (int i = 0; i < 5; ++i) uid = uid * 10 + engine::Random::Range(1, 9);
    return uid;
}

void PhoneChatStatement::Localize() {
    LocalizeFields(_isLocalizationEnabled, _textID, _nameID, text, _name);
}

void PhoneChatStatement::LoadFields(engine::dialogue::FieldReader& reader) {
    Statement::LoadFields(reader);
    reader.Read("uid", _id);
    reader.Read("name", _name);
    reader.Read("head", _head);
    reader.Read("autoFiniash", _autoFiniash);
    reader.Read("isLocalizationEnabled", _isLocalizationEnabled);
    reader.Read("nameID", _nameID);
    reader.Read("textID", _textID);
    reader.Read("specialType", _specialType);
    reader.Read("happens", _happens);
    reader.Read("parameters", _parameters);
}

void TalkStatement::Localize() {
    LocalizeFields(_isLocalizationEnabled, _textID, _nameID, text, _name);
}

void TalkStatement::LoadFields(engine::dialogue::FieldReader& reader) {
    Statement::LoadFields(reader);
    reader.Read("head", _head);
    reader.Read("name", _name);
    reader.Read("isLocalizationEnabled", _isLocalizationEnabled);
    reader.Read("nameID", _nameID);
    reader.Read("textID", _textID);
}
