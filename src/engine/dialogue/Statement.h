#pragma once
// A line of dialogue: its text, an optional audio clip and a free meta text. Game code
// derives richer statements (speaker, portrait, localisation keys ...); Clone keeps the
// real type, so a copy made for showing is the same kind of statement.
//
// BlackboardReplace gives the copy that is shown: each "[name]" in the text that names
// a variable of the blackboard becomes the variable's text ("Hello [player]" ->
// "Hello Ann"); other brackets stay. Replaced values are not scanned again.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace engine::dialogue {

class Blackboard;
class FieldReader;

class Statement {
  public:
    Statement() = default;
    explicit Statement(std::string text) : text(std::move(text)) {}
    Statement(std::string text, Handle<Object> audio) : text(std::move(text)), audio(audio) {}
    Statement(std::string text, Handle<Object> audio, std::string meta)
        : text(std::move(text)), audio(audio), meta(std::move(meta)) {}
    virtual ~Statement() = default;
    Statement(const Statement&) = default;
    Statement& operator=(const Statement&) = default;

    std::string text;
    Handle<Object> audio;  // an audio clip asset, or none
    std::string meta;

    // A copy of the same dynamic type.
    virtual std::unique_ptr<Statement> Clone() const { return std::make_unique<Statement>(*this); }
    // A copy whose text has the blackboard's variables filled in (a plain copy without one).
    std::unique_ptr<Statement> BlackboardReplace(const Blackboard* bb) const;
    virtual std::string ToString() const { return text; }
    virtual const char* TypeName() const { return "Statement"; }

    // Reads the fields from a dialogue graph file ("text", "audio", "meta"); derived
    // statements read theirs after calling this.
    virtual void LoadFields(FieldReader& reader);
};

// `text` with each "[name]" naming a variable of `bb` replaced by the variable's text.
std::string ReplaceBlackboardNames(std::string_view text, const Blackboard* bb);

}  // namespace engine::dialogue
