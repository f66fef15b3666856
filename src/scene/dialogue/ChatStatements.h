#pragma once
// The game's statements. Both carry a speaker (name, portrait) and can take their
// text and name from the localisation table (LocalizedLine).
//
// PhoneChatStatement: one line of a phone chat. Besides the text it carries the
// speaker's name and portrait, an identifier the scripts key their records by, the
// localisation keys, and a kind: 0 an ordinary line, 1 a pause (PhoneChatWait), 2 an
// award (PhoneChatAwardActionTask) with the things that happen and their parameters.
// NoteData is one class-wide flag (of the running engine) read and written through
// any instance: while it is true, PhoneChatWait pauses end at once.
//
// TalkStatement: a line of a talk bubble in the scene.
#include <memory>
#include <string>
#include <vector>

#include "engine/dialogue/Statement.h"

// The fields both kinds of line share: the speaker and the localisation keys.
class LocalizedLine : public engine::dialogue::Statement {
  public:
    using Statement::Statement;

    const std::string& name() const { return _name; }
    void SetName(std::string value) { _name = std::move(value); }
    const std::string& head() const { return _head; }
    void SetHead(std::string value) { _head = std::move(value); }
    bool isLocalizationEnabled() const { return _isLocalizationEnabled; }
    void SetIsLocalizationEnabled(bool value) { _isLocalizationEnabled = value; }
    const std::string& nameID() const { return _nameID; }
    void SetNameID(std::string value) { _nameID = std::move(value); }
    const std::string& textID() const { return _textID; }
    void SetTextID(std::string value) { _textID = std::move(value); }

    // With localisation enabled: text from textID, then name from nameID, each only
    // when its key is not empty (LocalizationManager::GetValue). Changes this statement.
    void Localize();

    void LoadFields(engine::dialogue::FieldReader& reader) override;

  private:
    std::string _name;
    std::string _head;
    bool _isLocalizationEnabled = false;
    std::string _nameID;
    std::string _textID;
};

class PhoneChatStatement : public LocalizedLine {
  public:
    static constexpr int kOrdinary = 0;
    static constexpr int kWait = 1;
    static constexpr int kAward = 2;

    PhoneChatStatement() = default;
    explicit PhoneChatStatement(std::string text) : LocalizedLine(std::move(text)) {}

    // The class-wide flag behind NoteData.
    static bool& IsNoteData();
    bool NoteData() const { return IsNoteData(); }
    void SetNoteData(bool value) const { IsNoteData() = value; }

    int uid() const { return _id; }
    void SetUid(int value) { _id = value; }
    bool autoFiniash() const { return _autoFiniash; }
    void SetAutoFiniash(bool value) { _autoFiniash = value; }
    int specialType() const { return _specialType; }
    void SetSpecialType(int value) { _specialType = value; }
    const std::vector<std::string>& happens() const { return _happens; }
    void SetHappens(std::vector<std::string> value) { _happens = std::move(value); }
    const std::vector<std::string>& parameters() const { return _parameters; }
    void SetParameters(std::vector<std::string> value) { _parameters = std::move(value); }

    // A new line identifier: five random digits, each 1 to 8, read as one number (so
    // it never holds a 0 or a 9), from engine::Random.
    static int GetUid();

    std::unique_ptr<engine::dialogue::Statement> Clone() const override {
        return std::make_unique<PhoneChatStatement>(*this);
    }
    const char* TypeName() const override { return "PhoneChatStatement"; }
    void LoadFields(engine::dialogue::FieldReader& reader) override;

  private:
    int _id = 0;
    bool _autoFiniash = false;
    int _specialType = kOrdinary;
    std::vector<std::string> _happens;
    std::vector<std::string> _parameters;
};

class TalkStatement : public LocalizedLine {
  public:
    using LocalizedLine::LocalizedLine;

    std::string ToString() const override { return text; }
    std::unique_ptr<engine::dialogue::Statement> Clone() const override {
        return std::make_unique<TalkStatement>(*this);
    }
    const char* TypeName() const override { return "TalkStatement"; }
};
