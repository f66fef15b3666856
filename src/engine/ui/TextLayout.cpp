// Text layout: rich-text styling, line breaking and placement of the characters of a text.
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/Utf8.h"

namespace engine {

namespace {

using base::AppendUtf8;
using base::DecodeUtf8;

// A character left once the tags are taken out, with the style in force where it stood. Leaving
// the size negative lets best fit place the same styled text at many sizes without parsing it
// again.
struct StyledChar {
    char32_t c;
    float size;  // absolute size, or < 0 for the text's own size
    Color color;
};

std::string ToNarrow(const std::u32string& s) { return base::EncodeUtf8(s); }

// Recognises a rich-text tag starting at `i` (a '<'); returns its length, 0 when the text
// there is not a tag. Updates the size and colour stacks.
size_t ParseTag(const std::u32string& s, size_t i, std::vector<float>& sizes, std::vector<Color>& colors,
                Color base, bool& isQuad) {
    isQuad = false;
    const size_t close = s.find(U'>', i);
    if (close == std::u32string::npos) return 0;
    std::string tag = ToNarrow(s.substr(i + 1, close - i - 1));
    // Counts both brackets, so the caller can skip the whole tag: "<b>" at 4 closes at 6 and gives
    // 3.
    const size_t len = close - i + 1;
    auto value = [&](std::string_view prefix) -> std::string {
        std::string v = tag.substr(prefix.size());
        // Takes off one matching pair of quotes, so size="20" yields 20. The length check keeps a
        // lone quote from counting as both ends.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    };
    if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/material") return len;
    if (tag.rfind("material=", 0) == 0) return len;
    if (tag.rfind("quad", 0) == 0 && (tag.size() == 4 || tag[4] == ' ')) {
        isQuad = true;
        return len;
    }
    if (tag == "/size") {
        // A closing tag without an opening one is still hidden, but must not pop an empty stack.
        // Popping brings back the size of the enclosing tag.
        if (!sizes.empty()) sizes.pop_back();
        return len;
    }
    if (tag == "/color") {
        if (!colors.empty()) colors.pop_back();
        return len;
    }
    if (tag.rfind("size=", 0) == 0) {
        const std::string v = value("size=");
        float size = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), size);
        // The whole value has to be a positive number; "12px" stops at the p and "0" is not
        // positive, so both tags stay visible as text. Positive sizes also keep clear of the
        // negative marker in StyledChar.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || size <= 0) return 0;
        sizes.push_back(size);
        return len;
    }
    if (tag.rfind("color=", 0) == 0) {
        Color c;
        if (!Color::TryParseHtml(value("color="), c)) return 0;
        (void)base;
        colors.push_back(c);
        return len;
    }
    return 0;
}

std::vector<StyledChar> Style(std::string_view text, bool richText, Color base) {
    const std::u32string s = DecodeUtf8(text);
    std::vector<StyledChar> out;
    out.reserve(s.size());
    std::vector<float> sizes;
    std::vector<Color> colors;
    for (size_t i = 0; i < s.size();) {
        if (richText && s[i] == U'<') {
            bool quad = false;
            // A length of 0 falls through, so the '<' is kept as an ordinary character and
            // scanning goes on right after it.
            if (const size_t len = ParseTag(s, i, sizes, colors, base, quad)) {
                i += len;
                continue;
            }
        }
        // The innermost tag decides the size and colour. Its colour is multiplied by the text's
        // own rather than replacing it, so the label's tint carries into coloured spans.
        out.push_back(
            {s[i], sizes.empty() ? -1.0f : sizes.back(), colors.empty() ? base : colors.back() * base});
        ++i;
    }
    return out;
}

// The newline or blank at which a line was broken lies between one line's end and the next line's
// begin, so it belongs to neither.
struct LaidLine {
    size_t begin = 0, end = 0;  // characters [begin, end) of the styled text
    float width = 0;
    float height = 0;
};

float SizeOf(const StyledChar& c, float fontSize) {
    return c.size > 0 ? c.size : fontSize;
}

// Breaks greedily in one pass, with x as the width used so far and lastSpace as the latest place
// to break.
std::vector<LaidLine> BreakLines(const std::vector<StyledChar>& chars, float fontSize, float lineSpacing,
                                 float maxWidth) {
    std::vector<LaidLine> lines;
    LaidLine line;
    line.begin = 0;
    float x = 0;
    size_t lastSpace = std::numeric_limits<size_t>::max();
    auto finish = [&](size_t end, size_t next) {
        line.end = end;
        float w = 0, h = 0;
        // Leaving trailing blanks out of the width lets centred and right-aligned lines sit by
        // their visible text. Their size still counts towards the line height.
        size_t last = end;
        while (last > line.begin && (chars[last - 1].c == U' ')) --last;  // trailing blanks take no width
        for (size_t k = line.begin; k < end; ++k) {
            const float size = SizeOf(chars[k], fontSize);
            if (k < last) w += FontMetrics::Advance(chars[k].c, size);
            h = std::max(h, FontMetrics::LineHeight(size, lineSpacing));
        }
        // A line without characters has nothing to measure and takes the text's own size, so
        // "a\n\nb" at size 14 and spacing 1 is 42 tall.
        if (h == 0) h = FontMetrics::LineHeight(fontSize, lineSpacing);
        line.width = w;
        line.height = h;
        lines.push_back(line);
        line = LaidLine{};
        line.begin = next;
        x = 0;
        lastSpace = std::numeric_limits<size_t>::max();
    };
    for (size_t k = 0; k < chars.size(); ++k) {
        const char32_t c = chars[k].c;
        if (c == U'\n') {
            finish(k, k + 1);
            continue;
        }
        const float adv = FontMetrics::Advance(c, SizeOf(chars[k], fontSize));
        // Blanks may hang over the edge and never cause a break. A line's first character is
        // accepted even when too wide, so no line is closed empty here, and the small tolerance
        // keeps rounding from wrapping text that just fits.
        if (c != U' ' && x + adv > maxWidth + 1e-3f && k > line.begin) {
            if (lastSpace != std::numeric_limits<size_t>::max() && lastSpace >= line.begin) {
                // Break after the last blank; what follows it starts the next line.
                const size_t next = lastSpace + 1;
                // With advances of 7 and a width of 30, "ab cd" overflows at d (28 + 7): the line
                // becomes [0, 2), the next begins at 3, and x is rebuilt as 7 for the c already
                // passed.
                finish(lastSpace, next);
                for (size_t j = next; j < k; ++j)
                    x += FontMetrics::Advance(chars[j].c, SizeOf(chars[j], fontSize));
            } else {
                // With no blank on the line, the word itself is split and this character opens the
                // next line.
                finish(k, k);
            }
        }
        if (c == U' ') lastSpace = k;
        x += adv;
    }
    // Runs even for empty text, which therefore has one line, and a final newline leaves an empty
    // last line.
    finish(chars.size(), chars.size());
    return lines;
}

TextLayout Place(const std::vector<StyledChar>& chars, const TextSettings& s, float fontSize, bool truncate) {
    TextLayout out;
    out.fontSize = static_cast<int>(fontSize);
    const float maxWidth = s.horizontalOverflow == HorizontalWrapMode::Wrap
                               ? s.rect.width
                               : std::numeric_limits<float>::infinity();
    std::vector<LaidLine> lines = BreakLines(chars, fontSize, s.lineSpacing, maxWidth);
    if (truncate && s.verticalOverflow == VerticalWrapMode::Truncate) {
        float h = 0;
        size_t keep = 0;
        for (const auto& l : lines) {
            // Whole lines are dropped from the first one that does not fit: a height of 30 keeps
            // two lines of 14, and a height of 10 keeps none.
            if (h + l.height > s.rect.height + 1e-3f) break;
            h += l.height;
            ++keep;
        }
        lines.resize(keep);
    }
    float total = 0;
    for (const auto& l : lines) {
        total += l.height;
        out.width = std::max(out.width, l.width);
    }
    out.height = total;
    // The arithmetic relies on TextAnchor listing its values row by row from the top, left to
    // right: 5 gives column 2 and row 1, the middle right.
    const int a = static_cast<int>(s.alignment);
    const int col = a % 3, row = a / 3;
    // y grows upwards and top is the upper edge of the first line. With yMax 50, height 100 and a
    // total of 40, the middle row starts at 20 and ends at -20.
    float top = row == 0   ? s.rect.yMax()
                : row == 1 ? s.rect.yMax() - (s.rect.height - total) * 0.5f
                           : s.rect.yMin() + total;
    for (const auto& l : lines) {
        const float x0 = col == 0   ? s.rect.xMin()
                         : col == 1 ? s.rect.xMin() + (s.rect.width - l.width) * 0.5f
                                    : s.rect.xMax() - l.width;
        out.lines.push_back({l.width, l.height, top});
        const float bottom = top - l.height;
        float x = x0;
        for (size_t k = l.begin; k < l.end; ++k) {
            const float size = SizeOf(chars[k], fontSize);
            const float adv = FontMetrics::Advance(chars[k].c, size);
            // Blanks and tabs get no box, yet x still moves past them.
            if (chars[k].c != U' ' && chars[k].c != U'\t')
                out.glyphs.push_back({chars[k].c, {x, bottom, adv, size}, chars[k].color});
            x += adv;
        }
        top = bottom;
    }
    return out;
}

}  // namespace

// Goes through the same Style pass as the layout, so both agree on what counts as a tag. The
// colour passed in has no effect on the result.
std::string StripRichText(std::string_view text) {
    std::string out;
    for (const StyledChar& c : Style(text, true, Color::White())) AppendUtf8(out, c.c);
    return out;
}

TextLayout LayoutText(const TextSettings& s) {
    const std::vector<StyledChar> chars = Style(s.text, s.richText, s.color);
    if (!s.bestFit) return Place(chars, s, s.fontSize, true);
    // The largest size between min and max whose lines all fit.
    const int lo = std::max(1, std::min(s.minSize, s.maxSize)), hi = std::max(s.minSize, s.maxSize);
    // Tries sizes downwards without truncating, since dropped lines would make any height seem to
    // fit. For 10 to 40 it tests 40 to 11, then falls back to 10 untested. Characters inside a
    // size tag keep their absolute size throughout.
    for (int size = hi; size > lo; --size) {
        TextLayout l = Place(chars, s, static_cast<float>(size), false);
        const bool fitsH = l.width <= s.rect.width + 1e-3f;
        if (l.height <= s.rect.height + 1e-3f && fitsH)
            return Place(chars, s, static_cast<float>(size), true);
    }
    return Place(chars, s, static_cast<float>(lo), true);
}

}  // namespace engine
