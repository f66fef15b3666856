#include "scripting/sproto/Compiler.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "scripting/sproto/Wire.h"

namespace Framework::Lua::Sproto {

namespace {

constexpr int kMaxDecimals = 18;

// ---- text ------------------------------------------------------------------------

enum class Tok { End, Name, Number, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 1;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    base::Result<Token> Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        if (i_ >= s_.size()) return t;
        char c = s_[i_];
        if (IsNameStart(c)) {
            size_t start = i_;
            // A dotted reference (Outer.Inner) is one name: a dot directly between two names.
            while (i_ < s_.size() && (IsNameChar(s_[i_]) || (s_[i_] == '.' && i_ + 1 < s_.size() && IsNameStart(s_[i_ + 1])))) ++i_;
            t.kind = Tok::Name;
            t.text = s_.substr(start, i_ - start);
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            if (i_ < s_.size() && IsNameChar(s_[i_])) return Error(t.line, "malformed number");
            t.kind = Tok::Number;
            t.text = s_.substr(start, i_ - start);
            return t;
        }
        if (std::string_view(".{}:*()").find(c) != std::string_view::npos) {
            ++i_;
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            return t;
        }
        return Error(t.line, std::string("unexpected character '") + Printable(c) + "'");
    }

    static bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

private:
    static std::string Printable(char c) {
        if (std::isprint(static_cast<unsigned char>(c))) return std::string(1, c);
        static const char* const kHex = "0123456789abcdef";
        auto u = static_cast<unsigned char>(c);
        return std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    }
    static base::Error Error(int line, std::string what) { return base::Fail(std::to_string(line) + ": " + what); }

    void SkipSpace() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
            } else {
                break;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
};

// ---- declarations ----------------------------------------------------------------

enum class Option { None, Key, Map, Decimals };

struct FieldDecl {
    std::string name;
    int tag = 0;
    bool array = false;
    std::string typeName;
    Option option = Option::None;
    std::string key;
    int decimals = 0;
    int line = 0;
};

struct TypeDecl {
    std::string name;  // full name
    std::vector<FieldDecl> fields;
    int line = 0;
};

struct ProtoDecl {
    std::string name;
    int tag = 0;
    std::optional<std::string> request;   // a full type name
    std::optional<std::string> response;
    bool confirm = false;
    int line = 0;
};

class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text) {}

    base::Status Parse() {
        if (auto st = Advance(); !st) return st;
        while (tok_.kind != Tok::End) {
            if (IsPunct(".")) {
                if (auto st = ParseType(""); !st) return st;
            } else if (tok_.kind == Tok::Name) {
                if (auto st = ParseProtocol(); !st) return st;
            } else {
                return Error("expected a type (.Name { ... }) or a protocol (name tag { ... }), got " + Describe());
            }
        }
        return base::Ok();
    }

    std::vector<TypeDecl> types;
    std::vector<ProtoDecl> protocols;

private:
    bool IsPunct(const char* p) const { return tok_.kind == Tok::Punct && tok_.text == p; }
    bool IsName(const char* n) const { return tok_.kind == Tok::Name && tok_.text == n; }

    std::string Describe() const {
        switch (tok_.kind) {
            case Tok::End: return "the end of the text";
            case Tok::Name: return "'" + tok_.text + "'";
            case Tok::Number: return "number " + tok_.text;
            case Tok::Punct: return "'" + tok_.text + "'";
        }
        return "?";
    }

    base::Error Error(const std::string& what) const { return base::Fail(std::to_string(tok_.line) + ": " + what); }

    base::Status Advance() {
        auto t = lex_.Next();
        if (!t) return base::Fail(t.error());
        tok_ = std::move(t.value());
        return base::Ok();
    }

    base::Status Expect(const char* punct) {
        if (!IsPunct(punct)) return Error(std::string("expected '") + punct + "', got " + Describe());
        return Advance();
    }

    // A plain name (no dots) for a type, a field or a protocol.
    base::Result<std::string> ExpectPlainName(const char* what) {
        if (tok_.kind != Tok::Name) return Error(std::string("expected ") + what + ", got " + Describe());
        if (tok_.text.find('.') != std::string::npos)
            return Error(std::string("a ") + what + " cannot contain '.': '" + tok_.text + "'");
        std::string name = tok_.text;
        if (auto st = Advance(); !st) return base::Fail(st.error());
        return name;
    }

    base::Result<int> ExpectNumber(const char* what) {
        if (tok_.kind != Tok::Number) return Error(std::string("expected ") + what + ", got " + Describe());
        if (tok_.text.size() > 5 || std::stoi(tok_.text) > kMaxTag)
            return Error(std::string(what) + " " + tok_.text + " is too large (at most " + std::to_string(kMaxTag) + ")");
        int v = std::stoi(tok_.text);
        if (auto st = Advance(); !st) return base::Fail(st.error());
        return v;
    }

    // At '.': a type declaration inside `outer` ("" at the top).
    base::Status ParseType(const std::string& outer) {
        if (auto st = Expect("."); !st) return st;
        int line = tok_.line;
        auto name = ExpectPlainName("a type name");
        if (!name) return base::Fail(name.error());
        if (auto st = Expect("{"); !st) return st;
        return ParseBody(outer.empty() ? *name : outer + "." + *name, line);
    }

    // After '{': fields and nested types up to '}'.
    base::Status ParseBody(const std::string& fullName, int line) {
        size_t index = types.size();
        types.push_back(TypeDecl{fullName, {}, line});
        while (!IsPunct("}")) {
            if (IsPunct(".")) {
                if (auto st = ParseType(fullName); !st) return st;
            } else if (tok_.kind == Tok::Name) {
                auto f = ParseField();
                if (!f) return base::Fail(f.error());
                types[index].fields.push_back(std::move(f.value()));
            } else {
                return Error("expected a field (name tag : type), a type or '}', got " + Describe());
            }
        }
        return Advance();
    }

    // "name tag", the start of a field and of a protocol.
    base::Status ParseNameAndTag(const char* what, std::string& name, int& tag, int& line) {
        line = tok_.line;
        auto n = ExpectPlainName((std::string("a ") + what + " name").c_str());
        if (!n) return base::Fail(n.error());
        name = std::move(*n);
        auto t = ExpectNumber((std::string("a ") + what + " tag").c_str());
        if (!t) return base::Fail(t.error());
        tag = *t;
        return base::Ok();
    }

    base::Result<FieldDecl> ParseField() {
        FieldDecl f;
        if (auto st = ParseNameAndTag("field", f.name, f.tag, f.line); !st) return base::Fail(st.error());
        if (auto st = Expect(":"); !st) return base::Fail(st.error());
        if (IsPunct("*")) {
            f.array = true;
            if (auto st = Advance(); !st) return base::Fail(st.error());
        }
        if (tok_.kind != Tok::Name) return Error("expected the type of field " + f.name + ", got " + Describe());
        f.typeName = tok_.text;
        if (auto st = Advance(); !st) return base::Fail(st.error());
        if (IsPunct("(")) {
            if (auto st = Advance(); !st) return base::Fail(st.error());
            if (IsPunct(")")) {
                f.option = Option::Map;
            } else if (tok_.kind == Tok::Name) {
                f.option = Option::Key;
                f.key = tok_.text;
                if (auto st = Advance(); !st) return base::Fail(st.error());
            } else if (tok_.kind == Tok::Number) {
                f.option = Option::Decimals;
                auto n = ExpectNumber("a digit count");
                if (!n) return base::Fail(n.error());
                f.decimals = *n;
            } else {
                return Error("expected a key name, a digit count or ')', got " + Describe());
            }
            if (auto st = Expect(")"); !st) return base::Fail(st.error());
        }
        return f;
    }

    base::Status ParseProtocol() {
        ProtoDecl p;
        if (auto st = ParseNameAndTag("protocol", p.name, p.tag, p.line); !st) return st;
        if (auto st = Expect("{"); !st) return st;
        while (!IsPunct("}")) {
            bool request = IsName("request");
            if (!request && !IsName("response"))
                return Error("expected 'request', 'response' or '}' in protocol " + p.name + ", got " + Describe());
            std::optional<std::string>& slot = request ? p.request : p.response;
            const char* what = request ? "request" : "response";
            if (slot || (!request && p.confirm)) return Error("protocol " + p.name + " has two " + what + "s");
            if (auto st = Advance(); !st) return st;
            if (IsPunct("{")) {
                int line = tok_.line;
                if (auto st = Advance(); !st) return st;
                slot = p.name + "." + what;
                if (auto st = ParseBody(*slot, line); !st) return st;
            } else if (!request && IsName("nil")) {
                p.confirm = true;
                if (auto st = Advance(); !st) return st;
            } else if (tok_.kind == Tok::Name) {
                slot = "=" + tok_.text;  // a reference, resolved once every type is known
                if (auto st = Advance(); !st) return st;
            } else {
                return Error(std::string("expected a type name or { fields } after ") + what + ", got " + Describe());
            }
        }
        protocols.push_back(std::move(p));
        return Advance();
    }

    Lexer lex_;
    Token tok_;
};

// ---- binary form -----------------------------------------------------------------

// One struct of the meta-schema, every value inline or a block, in tag order.
class StructBuilder {
public:
    void Skip() { entries_.push_back(1); }
    void Inline(uint32_t v) { entries_.push_back(static_cast<uint16_t>((v + 1) * 2)); }
    void Block(std::string_view bytes) {
        entries_.push_back(0);
        AppendBlock(data_, bytes);
    }
    std::string Finish() const {
        std::string out(kHeaderSize + entries_.size() * kEntrySize, '\0');
        auto* p = reinterpret_cast<uint8_t*>(out.data());
        WriteU16(p, static_cast<uint16_t>(entries_.size()));
        for (size_t i = 0; i < entries_.size(); ++i) WriteU16(p + kHeaderSize + i * kEntrySize, entries_[i]);
        return out + data_;
    }
    static void AppendBlock(std::string& out, std::string_view bytes) {
        uint8_t len[kLengthSize];
        WriteU32(len, static_cast<uint32_t>(bytes.size()));
        out.append(reinterpret_cast<const char*>(len), kLengthSize);
        out.append(bytes);
    }

private:
    std::vector<uint16_t> entries_;
    std::string data_;
};

struct Builtin {
    const char* name;
    int code;     // the "buildin" value
    int subtype;  // the "type" value, -1 for none
};
constexpr Builtin kBuiltins[] = {
    {"integer", 0, -1}, {"boolean", 1, -1}, {"string", 2, -1}, {"binary", 2, 1}, {"double", 3, -1}};

const Builtin* FindBuiltin(std::string_view name) {
    for (const Builtin& b : kBuiltins)
        if (name == b.name) return &b;
    return nullptr;
}

class Emitter {
public:
    Emitter(std::vector<TypeDecl>& types, std::vector<ProtoDecl>& protocols) : types_(types), protocols_(protocols) {}

    base::Result<std::string> Emit() {
        std::sort(types_.begin(), types_.end(), [](const TypeDecl& a, const TypeDecl& b) { return a.name < b.name; });
        for (size_t i = 0; i < types_.size(); ++i) {
            if (i > 0 && types_[i].name == types_[i - 1].name)
                return Fail(types_[i].line, "type " + types_[i].name + " is declared twice (also at line " +
                                                std::to_string(types_[i - 1].line) + ")");
            index_[types_[i].name] = static_cast<int>(i);
        }
        if (types_.size() > static_cast<size_t>(kMaxTag) + 1) return Fail(1, "too many types");
        for (TypeDecl& t : types_) {
            std::sort(t.fields.begin(), t.fields.end(), [](const FieldDecl& a, const FieldDecl& b) { return a.tag < b.tag; });
            std::set<std::string> names;
            for (size_t i = 0; i < t.fields.size(); ++i) {
                const FieldDecl& f = t.fields[i];
                if (!names.insert(f.name).second) return Fail(f.line, "field " + t.name + "." + f.name + " is declared twice");
                if (i > 0 && f.tag == t.fields[i - 1].tag)
                    return Fail(f.line, t.name + "." + f.name + " and " + t.name + "." + t.fields[i - 1].name +
                                            " share tag " + std::to_string(f.tag));
            }
        }

        std::string typeItems;
        for (const TypeDecl& t : types_) {
            auto item = EmitType(t);
            if (!item) return item;
            StructBuilder::AppendBlock(typeItems, *item);
        }

        std::sort(protocols_.begin(), protocols_.end(), [](const ProtoDecl& a, const ProtoDecl& b) { return a.tag < b.tag; });
        std::set<std::string> protoNames;
        std::string protoItems;
        for (size_t i = 0; i < protocols_.size(); ++i) {
            ProtoDecl& p = protocols_[i];
            if (!protoNames.insert(p.name).second) return Fail(p.line, "protocol " + p.name + " is declared twice");
            if (i > 0 && p.tag == protocols_[i - 1].tag)
                return Fail(p.line, "protocols " + protocols_[i - 1].name + " and " + p.name + " share tag " +
                                        std::to_string(p.tag));
            auto item = EmitProtocol(p);
            if (!item) return item;
            StructBuilder::AppendBlock(protoItems, *item);
        }

        StructBuilder group;
        if (!protocols_.empty()) {
            if (types_.empty()) return Fail(protocols_[0].line, "protocols need at least one type in the schema");
            group.Block(typeItems);
            group.Block(protoItems);
        } else if (!types_.empty()) {
            group.Block(typeItems);
        }
        return group.Finish();
    }

private:
    static base::Error Fail(int line, const std::string& what) { return base::Fail(std::to_string(line) + ": " + what); }

    // A struct type named in `scope` (a type's full name): the innermost match outwards.
    std::optional<int> Resolve(const std::string& scope, const std::string& name) const {
        std::string prefix = scope;
        while (true) {
            auto it = index_.find(prefix.empty() ? name : prefix + "." + name);
            if (it != index_.end()) return it->second;
            if (prefix.empty()) return std::nullopt;
            size_t dot = prefix.rfind('.');
            prefix = dot == std::string::npos ? "" : prefix.substr(0, dot);
        }
    }

    base::Result<std::string> EmitType(const TypeDecl& t) {
        StructBuilder b;
        b.Block(t.name);
        if (t.fields.empty()) return b.Finish();
        std::string items;
        for (const FieldDecl& f : t.fields) {
            auto field = EmitField(t, f);
            if (!field) return field;
            StructBuilder::AppendBlock(items, *field);
        }
        b.Block(items);
        return b.Finish();
    }

    base::Result<std::string> EmitField(const TypeDecl& t, const FieldDecl& f) {
        const std::string where = t.name + "." + f.name;
        StructBuilder b;
        b.Block(f.name);
        const Builtin* builtin = FindBuiltin(f.typeName);
        std::optional<int> structIndex;
        if (!builtin) {
            structIndex = Resolve(t.name, f.typeName);
            if (!structIndex) return Fail(f.line, where + ": unknown type " + f.typeName);
        }
        if (f.option == Option::Decimals && !(builtin && f.typeName == "integer"))
            return Fail(f.line, where + ": a digit count applies to integer fields only");
        if (f.option == Option::Decimals && f.decimals > kMaxDecimals)
            return Fail(f.line, where + ": integer(" + std::to_string(f.decimals) + ") has more than " +
                                    std::to_string(kMaxDecimals) + " digits");
        if ((f.option == Option::Key || f.option == Option::Map) && !(f.array && structIndex))
            return Fail(f.line, where + ": a main index or map needs an array of structs");

        if (builtin)
            b.Inline(static_cast<uint32_t>(builtin->code));
        else
            b.Skip();
        if (structIndex)
            b.Inline(static_cast<uint32_t>(*structIndex));
        else if (f.option == Option::Decimals)
            b.Inline(static_cast<uint32_t>(f.decimals));
        else if (builtin->subtype >= 0)
            b.Inline(static_cast<uint32_t>(builtin->subtype));
        else
            b.Skip();
        b.Inline(static_cast<uint32_t>(f.tag));
        if (f.array) {
            b.Inline(1);
            if (f.option == Option::Key || f.option == Option::Map) {
                const TypeDecl& element = types_[static_cast<size_t>(*structIndex)];
                auto keyTag = KeyTag(element, f, where);
                if (!keyTag) return base::Fail(keyTag.error());
                b.Inline(static_cast<uint32_t>(*keyTag));
                if (f.option == Option::Map) b.Inline(1);
            }
        }
        return b.Finish();
    }

    // *T(k): the tag of k in T, a built-in, non-array field. *T(): T's lower tag (T has two fields).
    base::Result<int> KeyTag(const TypeDecl& element, const FieldDecl& f, const std::string& where) const {
        if (f.option == Option::Map) {
            if (element.fields.size() != 2)
                return Fail(f.line, where + ": a map needs a type of exactly two fields (key and value); " +
                                        element.name + " has " + std::to_string(element.fields.size()));
            return element.fields[0].tag;
        }
        for (const FieldDecl& k : element.fields) {
            if (k.name != f.key) continue;
            if (!FindBuiltin(k.typeName) || k.array)
                return Fail(f.line, where + ": main index " + f.key + " must be a built-in, non-array field of " + element.name);
            return k.tag;
        }
        return Fail(f.line, where + ": " + element.name + " has no field " + f.key + " for the main index");
    }

    base::Result<std::string> EmitProtocol(const ProtoDecl& p) {
        auto typeOf = [&](const std::optional<std::string>& ref, const char* what) -> base::Result<int> {
            // Inline bodies carry their own full name; references start with '='.
            std::string name = (*ref)[0] == '=' ? ref->substr(1) : *ref;
            auto it = index_.find(name);
            if (it == index_.end())
                return Fail(p.line, "protocol " + p.name + ": unknown " + what + " type " + name);
            return it->second;
        };
        StructBuilder b;
        b.Block(p.name);
        b.Inline(static_cast<uint32_t>(p.tag));
        if (!p.request && !p.response && !p.confirm) return b.Finish();
        if (p.request) {
            auto r = typeOf(p.request, "request");
            if (!r) return base::Fail(r.error());
            b.Inline(static_cast<uint32_t>(*r));
        } else {
            b.Skip();
        }
        if (p.response) {
            auto r = typeOf(p.response, "response");
            if (!r) return base::Fail(r.error());
            b.Inline(static_cast<uint32_t>(*r));
        } else if (p.confirm) {
            b.Skip();
            b.Inline(1);
        }
        return b.Finish();
    }

    std::vector<TypeDecl>& types_;
    std::vector<ProtoDecl>& protocols_;
    std::map<std::string, int> index_;
};

}  // namespace

base::Result<std::string> CompileSchema(std::string_view text, std::string_view chunkName) {
    Parser parser(text);
    auto fail = [&](const std::string& e) { return base::Fail(std::string(chunkName) + ":" + e); };
    if (auto st = parser.Parse(); !st) return fail(st.error());
    Emitter emitter(parser.types, parser.protocols);
    auto bin = emitter.Emit();
    if (!bin) return fail(bin.error());
    return bin;
}

}  // namespace Framework::Lua::Sproto
