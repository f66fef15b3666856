/*
 * Fills chat and talk lines from graph data and from the localisation table. LoadFields reads the
 * raw values and keys, and Localize later replaces text and name by looking those keys up.
 */
#include "scene/dialogue/ChatStatements.h"

#include "engine/core/EngineLocal.h"
#include "engine/core/Random.h"
#include "engine/dialogue/GraphLoader.h"
#include "localisation/LocalizationManager.h"

void LocalizedLine::Localize() {
    if (!_isLocalizationEnabled) return;
    LocalizationManager* texts = LocalizationManager::Instance();
    // The keys are kept after the lookup, so calling Localize again fetches both strings afresh.
    if (!_textID.empty()) text = texts->GetValue(std::string_view(_textID), false);
    if (!_nameID.empty()) _name = texts->GetValue(std::string_view(_nameID), false);
}

void LocalizedLine::LoadFields(engine::dialogue::FieldReader& reader) {
    Statement::LoadFields(reader);
    reader.Read("name", _name);
    reader.Read("head", _head);
    reader.Read("isLocalizationEnabled", _isLocalizationEnabled);
    reader.Read("nameID", _nameID);
    reader.Read("textID", _textID);
}

bool& PhoneChatStatement::IsNoteData() {
    static engine::EngineLocal<bool> flag;
    return flag.get();
}

int PhoneChatStatement::GetUid() {
    int uid = 0;
    // Each round shifts the number one decimal place and adds a digit: draws 3, 1, 8, 2, 5 give 3,
    // 31, 318, 3182, 31825. Results lie between 11111 and 88888.
    for (int i = 0; i < 5; ++i) uid = uid * 10 + engine::Random::Range(1, 9);
    return uid;
}

void PhoneChatStatement::LoadFields(engine::dialogue::FieldReader& reader) {
    // The base class reads the shared fields first; without this call the speaker, keys and text
    // would be left unread.
    LocalizedLine::LoadFields(reader);
    reader.Read("uid", _id);
    reader.Read("autoFiniash", _autoFiniash);
    reader.Read("specialType", _specialType);
    reader.Read("happens", _happens);
    reader.Read("parameters", _parameters);
}
