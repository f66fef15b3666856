/*
 * Reorders text from the order it is written in to the order it is drawn in, and keeps two label
 * classes supplied with the result. Split cuts the text into units and gives each a Kind; Orderer
 * then picks a direction for each line, cuts the line at its tags and emits every piece either
 * reversed or left to right. Units store byte ranges of the source, so nearly all output is copied
 * from it and only mirrored brackets are encoded anew. The labels keep the written text and derive
 * the display text from it, because reordering text that is already reordered would scramble it.
 */
#include "engine/ui/RtlText.h"

#include "base/Utf8.h"

#include <cstdint>
#include <vector>

namespace engine {

namespace {

// Only RightToLeft and LeftToRight decide a line's direction. A digit never does, so a line that
// starts with "12" and goes on in Hebrew still reads right to left. A Separator acts like a
// Neutral except between two digits.
enum class Kind : uint8_t { RightToLeft, LeftToRight, Digit, Separator, Neutral, LineBreak, Tag };

// One unit of display: a tag, or a character with the combining marks that follow it.
struct Unit {
    size_t begin = 0;  // bytes of the unit in the source text
    size_t end = 0;
    char32_t base = 0;  // the character (0 for a tag)
    Kind kind = Kind::Neutral;
};

using base::AppendUtf8;

// The zero-width joiners 0x200C and 0x200D count as marks so that they stay attached to their
// letter when the order is reversed. The gaps at 0x05BE, 0x05C0 and 0x05C3 are Hebrew punctuation,
// which stands as units of its own.
bool IsCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 ||
           c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 || (c >= 0x0610 && c <= 0x061A) ||
           (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
           (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED) ||
           (c >= 0x08D3 && c <= 0x08FF) || c == 0x200C || c == 0x200D || (c >= 0xFE20 && c <= 0xFE2F);
}

bool IsDigit(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// Characters that join the digits on both sides into one number ("3.5", "1,000", "10:30", "1/2").
bool IsNumberSeparator(char32_t c) {
    return c == '.' || c == ',' || c == ':' || c == '/' || c == 0x066B || c == 0x066C;
}

bool IsNeutral(char32_t c) {
    // In ASCII, whatever is not a letter or digit is neutral, including control characters and a
    // '<' that opens no tag.
    if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    // 0xAA, 0xB5 and 0xBA are letters within a range of symbols, and 0x200E and 0x200F are
    // direction marks, so they are left out.
    return (c >= 0x80 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
           (c >= 0x2000 && c <= 0x2BFF && c != 0x200E && c != 0x200F) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFE10 && c <= 0xFE1F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF0F) ||
           (c >= 0xFF1A && c <= 0xFF20) || (c >= 0x1F000 && c <= 0x1FAFF) || c == 0xFFFD;
}

// The order of the tests matters: IsNeutral also accepts '\n' and the ASCII separators, so those
// must be recognised first. What no test claims, such as accented Latin or Chinese, counts as
// left-to-right.
Kind KindOf(char32_t c) {
    if (c == '\n') return Kind::LineBreak;
    if (IsDigit(c)) return Kind::Digit;
    if (IsNumberSeparator(c)) return Kind::Separator;
    if (Rtl::IsRightToLeft(c)) return Kind::RightToLeft;
    if (c == 0x200E) return Kind::LeftToRight;  // left-to-right mark
    if (IsNeutral(c)) return Kind::Neutral;
    return Kind::LeftToRight;
}

// Reversal swaps the places of an opening and a closing bracket, so each must also swap its shape:
// with capitals as right-to-left letters, "(AB)" becomes "(BA)" and not ")BA(".
char32_t Mirrored(char32_t c) {
    switch (c) {
        case '(':
            return ')';
        case ')':
            return '(';
        case '[':
            return ']';
        case ']':
            return '[';
        case '{':
            return '}';
        case '}':
            return '{';
        case '<':
            return '>';
        case '>':
            return '<';
        case 0xAB:
            return 0xBB;
        case 0xBB:
            return 0xAB;
        case 0x2039:
            return 0x203A;
        case 0x203A:
            return 0x2039;
        default:
            return c;
    }
}

// The length of a rich-text tag at `i` (a '<'), 0 when the text there is not one. The
// names are those the label understands.
size_t TagLength(std::string_view s, size_t i) {
    // For "<color=red>" the name ends at '=' and the result is 11, brackets included; "</b>" gives
    // 4. In "a < b > c" the name is empty because a space follows the '<', so the bracket stays
    // ordinary text. Names are matched case-sensitively.
    const size_t close = s.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view inner = s.substr(i + 1, close - i - 1);
    if (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
    const size_t nameEnd = inner.find_first_of("= ");
    const std::string_view name = inner.substr(0, nameEnd);
    if (name == "b" || name == "i" || name == "color" || name == "size" || name == "material" ||
        name == "quad")
        return close - i + 1;
    return 0;
}

std::vector<Unit> Split(std::string_view s) {
    std::vector<Unit> units;
    // A unit covers at least one byte, so the byte count is an upper bound.
    units.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            if (const size_t len = TagLength(s, i)) {
                units.push_back({i, i + len, 0, Kind::Tag});
                i += len;
                continue;
            }
        }
        size_t len = 0;
        const char32_t c = base::DecodeUtf8At(s, i, len);
        // A mark at the start of the text, after a tag or after a line break has no letter to join
        // and becomes a unit of its own.
        if (IsCombiningMark(c) && !units.empty() && units.back().kind != Kind::Tag &&
            units.back().kind != Kind::LineBreak) {
            units.back().end = i + len;  // the mark stays with its letter
        } else {
            units.push_back({i, i + len, c, KindOf(c)});
        }
        i += len;
    }
    return units;
}

// Holds a view of the source and a reference to the units, so both must outlive it. Run moves the
// output away, so an object serves for one call.
class Orderer {
  public:
    Orderer(std::string_view source, const std::vector<Unit>& units, bool preserveNumbers)
        : s_(source), u_(units), preserveNumbers_(preserveNumbers) {
        out_.reserve(source.size());
    }

    std::string Run() {
        size_t lineStart = 0;
        // The extra pass at i == size flushes the last line, which has no line break after it.
        for (size_t i = 0; i <= u_.size(); ++i) {
            if (i == u_.size() || u_[i].kind == Kind::LineBreak) {
                Line(lineStart, i);
                if (i < u_.size()) Copy(i);
                lineStart = i + 1;
            }
        }
        return std::move(out_);
    }

  private:
    void Copy(size_t i) { out_.append(s_.substr(u_[i].begin, u_[i].end - u_[i].begin)); }
    void CopyMirrored(size_t i) {
        const char32_t m = Mirrored(u_[i].base);
        if (m == u_[i].base) {
            Copy(i);
        } else {
            AppendUtf8(out_, m);  // brackets carry no marks worth keeping
        }
    }

    // Units [from, to) of one line.
    void Line(size_t from, size_t to) {
        // The direction comes from the whole line before it is cut at tags, so all its pieces
        // share it, even one holding only digits. A line with no strong character reads left to
        // right.
        bool rightToLeft = false;
        for (size_t i = from; i < to; ++i) {
            if (u_[i].kind == Kind::RightToLeft || u_[i].kind == Kind::LeftToRight) {
                rightToLeft = u_[i].kind == Kind::RightToLeft;
                break;
            }
        }
        size_t piece = from;
        for (size_t i = from; i <= to; ++i) {
            // Tags are copied where they stand and only the text between them is reordered:
            // "ABC<b>DEF</b>", with capitals as right-to-left letters, gives "CBA<b>FED</b>". The
            // pass at i == to emits the piece after the last tag.
            if (i == to || u_[i].kind == Kind::Tag) {
                if (rightToLeft) {
                    Reversed(piece, i);
                } else {
                    LeftToRightPiece(piece, i);
                }
                if (i < to) Copy(i);
                piece = i + 1;
            }
        }
    }

    // A left-to-right piece: each run of right-to-left letters (with what lies between
    // them, up to the next left-to-right letter) is reversed in place.
    void LeftToRightPiece(size_t from, size_t to) {
        size_t i = from;
        while (i < to) {
            if (u_[i].kind != Kind::RightToLeft) {
                Copy(i++);
                continue;
            }
            // The run ends at its last right-to-left letter, so what trails it stays in place.
            // With capitals as right-to-left letters, "x AB, CD y" becomes "x DC ,BA y", while in
            // "see ABC 12, ok" only "ABC" is reversed.
            size_t last = i;
            size_t j = i + 1;
            for (; j < to && u_[j].kind != Kind::LeftToRight; ++j)
                if (u_[j].kind == Kind::RightToLeft) last = j;
            Reversed(i, last + 1);
            i = last + 1;
        }
    }

    // The end of the number starting at `i` (digits joined by single separators).
    size_t NumberEnd(size_t i, size_t to) const {
        size_t j = i + 1;
        while (j < to) {
            if (u_[j].kind == Kind::Digit) {
                // A separator is taken only together with the digit after it: "10:30." ends before
                // the full stop, and "1..2" ends after the 1.
                ++j;
            } else if (u_[j].kind == Kind::Separator && j + 1 < to && u_[j + 1].kind == Kind::Digit) {
                j += 2;
            } else {
                break;
            }
        }
        return j;
    }

    // The end of the left-to-right run starting at `i`: up to its last letter or digit
    // before the next right-to-left letter.
    size_t LeftToRightRunEnd(size_t i, size_t to) const {
        // Spaces and punctuation after the last letter or digit are left out, so they move with
        // the reversed text. In "abc 12, DEF" the run is "abc 12".
        size_t last = i;
        for (size_t j = i + 1; j < to && u_[j].kind != Kind::RightToLeft; ++j)
            if (u_[j].kind == Kind::LeftToRight || u_[j].kind == Kind::Digit) last = j;
        return last + 1;
    }

    // Units [from, to) in reverse order, keeping left-to-right runs (and, with
    // preserveNumbers, numbers) in their own order.
    void Reversed(size_t from, size_t to) {
        struct Block {
            size_t begin, end;
            bool keep;  // emitted in logical order, unmirrored
        };
        std::vector<Block> blocks;
        for (size_t i = from; i < to;) {
            size_t end = i + 1;
            bool keep = false;
            // Digits inside a left-to-right run keep their order whatever preserveNumbers says;
            // the flag matters only for a number that starts a block. With capitals as
            // right-to-left letters, "AB 12" gives "12 BA" with it and "21 BA" without.
            if (u_[i].kind == Kind::LeftToRight) {
                end = LeftToRightRunEnd(i, to);
                keep = true;
            } else if (u_[i].kind == Kind::Digit && preserveNumbers_) {
                end = NumberEnd(i, to);
                keep = true;
            }
            blocks.push_back({i, end, keep});
            i = end;
        }
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
            if (b->keep) {
                for (size_t k = b->begin; k < b->end; ++k) Copy(k);
            } else {
                // A block that is not kept holds exactly one unit, so its begin is all there is to
                // emit.
                CopyMirrored(b->begin);
            }
        }
    }

    std::string_view s_;
    const std::vector<Unit>& u_;
    bool preserveNumbers_;
    std::string out_;
};

}  // namespace

namespace Rtl {

bool IsRightToLeft(char32_t c) {
    if (c == 0x200F) return true;  // right-to-left mark
    // The ranges below also span the Arabic digits, their separators and the combining marks, so
    // these must be turned away first.
    if (IsDigit(c) || IsCombiningMark(c) || c == 0x066B || c == 0x066C) return false;
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

std::string ToDisplayOrder(std::string_view logical, bool preserveNumbers) {
    const std::vector<Unit> units = Split(logical);
    bool any = false;
    for (const Unit& u : units)
        if (u.kind == Kind::RightToLeft) {
            any = true;
            break;
        }
    // Text without right-to-left letters would come out of Orderer unchanged, so the shortcut only
    // saves the work.
    if (!any) return std::string(logical);
    return Orderer(logical, units, preserveNumbers).Run();
}

}  // namespace Rtl

// ---- RtlText -------------------------------------------------------------------------------

void RtlText::SetText(std::string_view text) {
    if (text == original_) return;
    original_ = text;
    Refresh();
}

void RtlText::SetPreserveNumbers(bool preserve) {
    if (preserve == preserveNumbers_) return;
    preserveNumbers_ = preserve;
    Refresh();
}

void RtlText::Refresh() {
    // Starts from original_ each time, never from the text already shown, so switching
    // preserveNumbers back and forth loses nothing.
    Text::SetText(Rtl::ToDisplayOrder(original_, preserveNumbers_));
}

void RtlText::DeclareFields(FieldList& f) {
    Text::DeclareFields(f);
    // The property goes through the written text. Reading display order here and setting it again
    // would reorder it twice. Either setter recomputes the result, so the two may be applied in
    // any order.
    f.AddProperty("text", &RtlText::text, &RtlText::SetText);
    f.AddProperty("preserveNumbers", &RtlText::preserveNumbers, &RtlText::SetPreserveNumbers);
}

// ---- RtlText3D -----------------------------------------------------------------------------

void RtlText3D::SetText(std::string_view text) {
    original_ = text;
    // Both setters rebuild fixed_, so it matches original_ and the flag after either call.
    fixed_ = Rtl::ToDisplayOrder(original_, preserveNumbers_);
}

void RtlText3D::SetPreserveNumbers(bool preserve) {
    preserveNumbers_ = preserve;
    fixed_ = Rtl::ToDisplayOrder(original_, preserveNumbers_);
}

void RtlText3D::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.AddProperty("text", &RtlText3D::text, &RtlText3D::SetText);
    f.AddProperty("preserveNumbers", &RtlText3D::preserveNumbers, &RtlText3D::SetPreserveNumbers);
    f.AddProperty("color", &RtlText3D::color, &RtlText3D::SetColor);
    f.AddProperty("fontSize", &RtlText3D::fontSize, &RtlText3D::SetFontSize);
}

}  // namespace engine
