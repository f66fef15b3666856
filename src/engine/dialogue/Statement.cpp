/*
 * Fills blackboard values into the bracketed names of a line in one scan from left to right,
 * working on a clone so that the statement it was called on keeps its brackets for the next
 * showing.
 */
#include "engine/dialogue/Statement.h"

#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/GraphLoader.h"

namespace engine::dialogue {

std::string ReplaceBlackboardNames(std::string_view text, const Blackboard* bb) {
    if (!bb || text.find('[') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('[', i);
        if (open == std::string_view::npos) break;
        const size_t close = text.find(']', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text, i, open - i);
        // The name ends at the first ']', so "[[a]]" is first looked up as "[a"; that fails, and
        // the next round starts at "[a]".
        if (const Variable* v = bb->GetVariable(text.substr(open + 1, close - open - 1))) {
            out += v->value().ToText();
            i = close + 1;
        } else {
            // Not a variable: keep the bracket and look for a name inside it ("[[a]]").
            out += '[';
            i = open + 1;
        }
    }
    // Copies what follows the last bracket handled, including an unclosed '[' and its text.
    out.append(text, i, std::string_view::npos);
    return out;
}

std::unique_ptr<Statement> Statement::BlackboardReplace(const Blackboard* bb) const {
    std::unique_ptr<Statement> copy = Clone();
    copy->text = ReplaceBlackboardNames(text, bb);
    return copy;
}

void Statement::LoadFields(FieldReader& reader) {
    reader.Read("text", text);
    reader.ReadAsset("audio", audio);
    reader.Read("meta", meta);
}

}  // namespace engine::dialogue
