// SceneHelper's text helpers (declared in SceneHelper.h): one string per UTF-16 unit,
// composite formatting and the MD5 of a text.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/Hash.h"
#include "base/Utf8.h"
#include "scene/SceneHelper.h"

namespace Common::Utils {

namespace {

// ---- composite formatting ---------------------------------------------------------------
//
// Our own reading of "{index[,alignment][:format]}": every number is bounded, every
// failure is an exception with the reason, and the text never reaches a printf-style
// formatter (numbers are written with std::to_chars).

constexpr int kMaxIndex = 1000000;      // as the composite format allows
constexpr int kMaxAlignment = 1000000;  // |alignment| below this
// Largest precision or number of decimals accepted. ParseStandard stops counting one above it, so
// a very long number is refused without overflowing.
constexpr int kMaxPrecision = 99;

// Being noreturn, it can end a switch branch in a function that returns a value.
[[noreturn]] void Bad(const std::string& why) {
    throw std::invalid_argument("StringFormat: " + why);
}

// The exact decimal value of a finite double as digits and the exponent of the first
// one (v = 0.d1d2d3... x 10^(exponent + 1)); a double's exact expansion has at most 767
// significant digits.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; "0" for zero
    // 1234.5 is held as digits 12345 with exponent 3, and 0.5 as digit 5 with exponent -1.
    int exponent = 0;
};

Decimal Exact(double v) {
    std::array<char, 1024> buf{};
    // 800 decimals are more than a double can need, so the text is exact and rounding sees true
    // ties only: 2.675 is stored slightly below that value and rounds to 2.67, while 2.5 is a real
    // tie and rounds to 3. The buffer leaves room for sign, point and exponent.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 800);
    if (r.ec != std::errc()) Bad("the number does not fit");
    const std::string s(buf.data(), r.ptr);
    Decimal d;
    size_t i = 0;
    d.negative = s[0] == '-';
    if (d.negative) i = 1;
    // The value must be finite, because the text of an infinity or NaN has no exponent to find.
    const size_t e = s.find('e');
    for (size_t k = i; k < e; ++k)
        if (s[k] != '.') d.digits += s[k];
    d.exponent = std::atoi(s.c_str() + e + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits == "0") d.exponent = 0;
    return d;
}

// Keeps `count` significant digits, a tie or more rounding away from zero (the way the
// composite format rounds). `count` may be 0 or below (everything is below the last kept
// place): the value becomes 0 or one unit of that place.
void RoundSignificant(Decimal& d, int count) {
    if (d.digits == "0") return;
    // Nothing would be dropped, so the digits stay exact; callers that need a fixed width add the
    // zeros themselves.
    if (count >= static_cast<int>(d.digits.size())) return;
    const bool up = count >= 0 && d.digits[static_cast<size_t>(count)] >= '5';
    // With count 0 the first digit decides. For no decimals, 0.75 has digits 75 and exponent -1,
    // so it becomes 1 with exponent 0, while 0.25 becomes 0. Below 0, as for 0.0625 with count -1,
    // the result is 0 whatever the digits are.
    if (count <= 0) {
        const bool carry = count == 0 && up;
        d.digits = carry ? "1" : "0";
        d.exponent = carry ? d.exponent + 1 : 0;
        return;
    }
    d.digits.resize(static_cast<size_t>(count));
    if (up) {
        // The carry runs left over nines. 9.96875 kept to two digits starts as 99, turns into 00,
        // gets a leading 1 and a higher exponent, and is trimmed to digit 1 with exponent 1, which
        // is 10.
        int k = count - 1;
        while (k >= 0 && d.digits[static_cast<size_t>(k)] == '9') d.digits[static_cast<size_t>(k--)] = '0';
        if (k < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<size_t>(k)];
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
}

// Fixed notation with exactly `decimals` digits after the point.
std::string FixedAway(double v, int decimals) {
    Decimal d = Exact(v);
    // exponent + 1 digits stand before the point, so adding the decimals gives the significant
    // digits to keep. For 1234.5 without decimals that is 4; the next digit is 5, and the result
    // is 1235.
    RoundSignificant(d, d.exponent + 1 + decimals);
    std::string whole, fraction;
    const int places = static_cast<int>(d.digits.size());
    if (d.digits == "0") {
        whole = "0";
    } else if (d.exponent < 0) {
        whole = "0";
        // The exponent tells how many zeros follow the point: 0.0625 has digits 625 and exponent
        // -2, so one zero goes before them.
        fraction = std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    } else if (places <= d.exponent + 1) {
        whole = d.digits + std::string(static_cast<size_t>(d.exponent + 1 - places), '0');
    } else {
        whole = d.digits.substr(0, static_cast<size_t>(d.exponent) + 1);
        fraction = d.digits.substr(static_cast<size_t>(d.exponent) + 1);
    }
    // Rounding has already limited the fraction to this length, so the resize can only add zeros,
    // never cut digits.
    fraction.resize(static_cast<size_t>(decimals), '0');
    const bool zero = d.digits == "0";
    // The sign is dropped when the value rounds to zero: -0.001 with two decimals gives 0.00, not
    // -0.00.
    return (d.negative && !zero ? "-" : "") + whole + (decimals > 0 ? "." + fraction : "");
}

std::string ShortestScientific(double v) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    if (r.ec != std::errc()) Bad("the number does not fit");
    return {buf.data(), r.ptr};
}

std::string NonFinite(double v) {
    // NaN fails every comparison, so without this test it would be written as Infinity.
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// "1.5E+020" style: the exponent with a sign and at least `expDigits` digits.
std::string Exponent(int exponent, int expDigits, char letter) {
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < expDigits) digits.insert(digits.begin(), '0');
    return std::string(1, letter) + (exponent < 0 ? "-" : "+") + digits;
}

// Significant digits laid out as fixed notation when the exponent is in [-5, limit),
// otherwise as d.ddd E+XX (the general format).
std::string General(bool negative, std::string digits, int exponent, int limit, char letter) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return "0";
    std::string out = negative ? "-" : "";
    // With limit 15, 1e14 is written out in full and 1e15 becomes 1E+15. At the small end 0.00001
    // stays fixed, while 0.000001 becomes 1E-06.
    if (exponent >= -5 && exponent < limit) {
        if (exponent < 0) {
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            out += digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                   digits.substr(static_cast<size_t>(exponent) + 1);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + Exponent(exponent, 2, letter);
}

std::string Group(const std::string& fixed) {
    // fixed: [-]digits[.digits]
    const bool negative = !fixed.empty() && fixed[0] == '-';
    const size_t start = negative ? 1 : 0;
    const size_t point = fixed.find('.');
    const std::string whole = fixed.substr(start, (point == std::string::npos ? fixed.size() : point) - start);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // Digits are counted from the right: in 1234567 the commas go before positions 1 and 4,
        // where 6 and 3 digits remain, giving 1,234,567.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return (negative ? "-" : "") + grouped + (point == std::string::npos ? "" : fixed.substr(point));
}

struct Spec {
    char kind = 0;       // upper-case letter, 0 for none
    bool lower = false;  // the letter was lower case (x, e)
    int precision = -1;  // -1 when not given
};

// Accepts one letter with optional digits, or an empty format, which leaves kind at 0. On false
// the spec is untouched and the caller reads the text as a custom pattern, so "0.00" ends up in
// Custom.
bool ParseStandard(std::string_view fmt, Spec& spec) {
    if (fmt.empty()) return true;
    const char c = fmt[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    int precision = -1;
    if (fmt.size() > 1) {
        precision = 0;
        for (char d : fmt.substr(1)) {
            if (d < '0' || d > '9') return false;
            precision = std::min(precision * 10 + (d - '0'), kMaxPrecision + 1);  // bounded: checked by the caller
        }
    }
    // Clearing this bit makes an ASCII letter upper case, so the callers switch on capitals only
    // and look at lower for the output.
    spec.kind = static_cast<char>(c & ~0x20);
    spec.lower = c >= 'a';
    spec.precision = precision;
    return true;
}

std::string Custom(double v, std::string_view fmt) {
    // Digits "0" (always written) and "#" (written when needed), one ".", "," grouping and
    // "%" (times 100); other characters are kept around the number.
    size_t first = fmt.find_first_of("0#"), last = fmt.find_last_of("0#");
    if (first == std::string_view::npos) Bad("the format '" + std::string(fmt) + "' has no digit");
    std::string prefix, suffix;
    int minWhole = 0, minFraction = 0, maxFraction = 0;
    bool grouping = false, afterPoint = false;
    for (size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        // A percent sign scales the value and is then kept as text: 0.25 with "0%" becomes 25 and
        // is written 25%.
        if (c == '%') v *= 100;
        if (i < first || i > last) {
            if (c == '.' && i > last && !afterPoint) continue;  // "0." : a point with no decimals
            (i < first ? prefix : suffix) += c;
            continue;
        }
        switch (c) {
            case '0':
                if (afterPoint) {
                    ++maxFraction;
                    // A 0 also makes the # places before it compulsory: with "0.#0" the value 1.5
                    // is written 1.50.
                    minFraction = maxFraction;
                } else {
                    ++minWhole;
                }
                break;
            case '#':
                if (afterPoint) ++maxFraction;
                break;
            case '.':
                if (afterPoint) Bad("the format '" + std::string(fmt) + "' has two decimal points");
                afterPoint = true;
                break;
            case ',':
                // A comma asks for grouping wherever it stands among the whole digits; its
                // position does not set the group size.
                if (!afterPoint) grouping = true;
                break;
            default:
                Bad("the format '" + std::string(fmt) + "' has '" + std::string(1, c) + "' among its digits");
        }
    }
    if (maxFraction > kMaxPrecision) Bad("too many decimals");
    std::string fixed = FixedAway(v, maxFraction);
    const bool negative = fixed[0] == '-';
    // The sign is taken off so that zero padding goes between it and the digits: -5 with "000"
    // gives -005. It returns at the end, ahead of the prefix.
    if (negative) fixed.erase(0, 1);
    size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
    // The value was rounded to the most decimals allowed, and here the optional zeros go. With
    // "0.0##", 1.5 is first 1.500 and then 1.5, since one decimal is required.
    while (static_cast<int>(fraction.size()) > minFraction && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Without a 0 before the point a lone zero is not written, so 0.5 with "#.##" gives .5.
    if (whole == "0" && minWhole == 0) whole.clear();
    while (static_cast<int>(whole.size()) < minWhole) whole.insert(whole.begin(), '0');
    std::string number = whole + (fraction.empty() ? "" : "." + fraction);
    if (grouping) number = Group(number);
    const bool zero = number.find_first_not_of("0.,") == std::string::npos;
    return (negative && !zero ? "-" : "") + prefix + number + suffix;
}

std::string FormatDouble(double v, std::string_view fmt) {
    Spec spec;
    if (!ParseStandard(fmt, spec)) return std::isfinite(v) ? Custom(v, fmt) : NonFinite(v);
    // Checked before the non-finite case, so F100 is refused even for NaN.
    if (spec.precision > kMaxPrecision) Bad("the precision " + std::to_string(spec.precision) + " is above 99");
    if (!std::isfinite(v)) return NonFinite(v);
    const int p = spec.precision;
    const char letter = spec.lower ? 'e' : 'E';
    switch (spec.kind) {
        case 0:
        case 'R':
        case 'G': {
            if (v == 0) return "0";
            // The precision is both the number of digits kept and the limit for fixed notation.
            // 1234.5 as G3 keeps 123 with exponent 3, which is not below 3, so it is written
            // 1.23E+03. G0 falls through to the shortest form, like plain G.
            if (spec.kind == 'G' && p > 0) {
                Decimal d = Exact(v);
                RoundSignificant(d, p);
                return General(d.negative, d.digits, d.exponent, p, letter);
            }
            // The shortest digits that read back as the same double.
            Decimal d;
            const std::string shortest = ShortestScientific(v);
            d.negative = shortest[0] == '-';
            const size_t e = shortest.find('e');
            for (size_t k = d.negative ? 1 : 0; k < e; ++k)
                if (shortest[k] != '.') d.digits += shortest[k];
            d.exponent = std::atoi(shortest.c_str() + e + 1);
            return General(d.negative, d.digits, d.exponent, 15, letter);
        }
        case 'F':
            return FixedAway(v, p < 0 ? 2 : p);
        case 'N':
            return Group(FixedAway(v, p < 0 ? 2 : p));
        case 'P':
            // The value is scaled before rounding, so the precision counts decimals of the
            // percentage: 0.125 as P1 gives 12.5 %.
            return Group(FixedAway(v * 100, p < 0 ? 2 : p)) + " %";
        case 'E': {
            Decimal d = Exact(v);
            const int decimals = p < 0 ? 6 : p;
            // One digit stands before the point, hence decimals + 1. Trimmed zeros are put back by
            // the resize below: 1500 as E2 has digits 15, padded to 150, and gives 1.50E+003.
            RoundSignificant(d, decimals + 1);
            std::string digits = d.digits;
            digits.resize(static_cast<size_t>(decimals) + 1, '0');
            std::string out = d.negative && d.digits != "0" ? "-" : "";
            out += digits.substr(0, 1);
            if (decimals > 0) out += "." + digits.substr(1);
            return out + Exponent(d.exponent, 3, letter);
        }
        case 'D':
        case 'X':
            Bad("the format '" + std::string(fmt) + "' is for whole numbers only");
        default:
            Bad("unknown format '" + std::string(fmt) + "'");
    }
}

std::string FormatInteger(int64_t v, std::string_view fmt) {
    Spec spec;
    if (!ParseStandard(fmt, spec)) return Custom(static_cast<double>(v), fmt);
    if (spec.precision > kMaxPrecision) Bad("the precision " + std::to_string(spec.precision) + " is above 99");
    const int p = spec.precision;
    switch (spec.kind) {
        case 0:
        case 'R':
            return std::to_string(v);
        case 'G':
            if (p <= 0 || static_cast<int>(std::to_string(v < 0 ? -(v + 1) : v).size()) <= p) return std::to_string(v);
            return FormatDouble(static_cast<double>(v), fmt);
        case 'D': {
            std::string digits = std::to_string(v);
            const bool negative = v < 0;
            // The sign is removed from the text because negating the smallest int64 would
            // overflow. The precision then counts digits only, so -5 as D3 gives -005.
            if (negative) digits.erase(0, 1);
            while (static_cast<int>(digits.size()) < p) digits.insert(digits.begin(), '0');
            return (negative ? "-" : "") + digits;
        }
        case 'X': {
            std::array<char, 32> buf{};
            // The cast writes a negative number as its 64-bit two's complement, so -1 gives
            // sixteen F digits. Precision only pads and never shortens.
            const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<uint64_t>(v), 16);
            std::string hex(buf.data(), r.ptr);
            if (!spec.lower)
                for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            while (static_cast<int>(hex.size()) < p) hex.insert(hex.begin(), '0');
            return hex;
        }
        case 'F':
        case 'N': {
            // A whole number has no fraction to round, so the decimals are appended as zeros and
            // no digit is lost through a double: 1234 as N gives 1,234.00.
            std::string whole = std::to_string(v);
            if (spec.kind == 'N') whole = Group(whole);
            const int decimals = p < 0 ? 2 : p;
            return decimals > 0 ? whole + "." + std::string(static_cast<size_t>(decimals), '0') : whole;
        }
        default:
            // P and E are worked out as doubles, and FormatDouble also refuses letters that
            // neither function knows.
            return FormatDouble(static_cast<double>(v), fmt);
    }
}

std::string FormatArgument(const SceneHelper::FormatArg& arg, std::string_view fmt) {
    // One overload for each type an argument can hold. An empty argument becomes empty text, and
    // booleans and strings ignore the format, so even an invalid one raises no error for them.
    struct Visit {
        std::string_view fmt;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return FormatInteger(i, fmt); }
        std::string operator()(double d) const { return FormatDouble(d, fmt); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{fmt}, arg);
}

// Text width as the composite format counts it: UTF-16 units.
size_t Utf16Length(std::string_view s) {
    size_t n = 0;
    // A code point above FFFF takes two UTF-16 units, so one emoji counts as two places of the
    // width.
    for (char32_t c : base::DecodeUtf8(s)) n += c > 0xFFFF ? 2 : 1;
    return n;
}

// Reads a bounded decimal number at s[i]; false when there is no digit.
bool ReadNumber(std::string_view s, size_t& i, int limit, int& out) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        // Tested after every digit, so v is below the limit before the next multiplication and
        // cannot overflow. The limit itself is already refused.
        if (v >= limit) Bad("a number in a placeholder is too large");
        ++i;
    }
    out = static_cast<int>(v);
    return true;
}

void SkipSpaces(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

}  // namespace

std::vector<std::string> SceneHelper::StrToArray(std::string_view src) {
    std::vector<std::string> out;
    for (char32_t c : base::DecodeUtf8(src)) {
        std::string unit;
        if (c > 0xFFFF) {
            // The two halves of a surrogate pair are units of their own: neither is a character.
            base::AppendUtf8(unit, base::kReplacementCharacter);
            // Pushed twice so that the list is as long as the text in UTF-16 units: a, an emoji
            // and b give four entries.
            out.push_back(unit);
            out.push_back(unit);
            continue;
        }
        base::AppendUtf8(unit, c);
        out.push_back(std::move(unit));
    }
    return out;
}

// Works in one pass from left to right. Argument text goes straight to the output and is not
// scanned again, so braces inside an argument stay as they are.
std::string SceneHelper::StringFormat(std::string_view str, const std::vector<FormatArg>& args) {
    std::string out;
    size_t i = 0;
    while (i < str.size()) {
        const char c = str[i];
        if (c == '}') {
            // A doubled brace stands for one literal brace, so "{{0}}" comes out as {0} and uses
            // no argument.
            if (i + 1 < str.size() && str[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            Bad("a '}' without its '{' at " + std::to_string(i));
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < str.size() && str[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // Keeps the byte offset of the brace for the error messages while i moves on.
        const size_t open = i++;
        int index = 0;
        // Spaces are skipped after the index but not before it, so "{ 0}" is refused as having no
        // index.
        if (!ReadNumber(str, i, kMaxIndex, index)) Bad("the placeholder at " + std::to_string(open) + " has no index");
        SkipSpaces(str, i);
        int alignment = 0;
        if (i < str.size() && str[i] == ',') {
            ++i;
            SkipSpaces(str, i);
            const bool left = i < str.size() && str[i] == '-';
            if (left) ++i;
            if (!ReadNumber(str, i, kMaxAlignment, alignment))
                Bad("the placeholder at " + std::to_string(open) + " has no alignment after ','");
            // The sign only chooses the side: a negative alignment puts the padding after the
            // text.
            if (left) alignment = -alignment;
            SkipSpaces(str, i);
        }
        std::string_view fmt;
        if (i < str.size() && str[i] == ':') {
            const size_t start = ++i;
            // The format ends at the first closing brace, so a doubled one is no escape here and a
            // format cannot contain braces.
            while (i < str.size() && str[i] != '}') {
                if (str[i] == '{') Bad("a '{' inside the format of the placeholder at " + std::to_string(open));
                ++i;
            }
            fmt = str.substr(start, i - start);
        }
        if (i >= str.size() || str[i] != '}') Bad("the placeholder at " + std::to_string(open) + " is not closed");
        ++i;
        // Checked once the placeholder has been read to its end, so a syntax error in it is
        // reported before a missing argument. Arguments that no placeholder uses raise no error.
        if (index >= static_cast<int>(args.size()))
            Bad("index " + std::to_string(index) + " is past the " + std::to_string(args.size()) + " argument(s)");
        std::string text = FormatArgument(args[static_cast<size_t>(index)], fmt);
        const size_t width = static_cast<size_t>(std::abs(alignment));
        const size_t length = Utf16Length(text);
        // The width is a minimum and longer text is never cut. "{0,6:F1}" with 2.5 formats to 2.5,
        // three units long, and gets three spaces in front.
        if (length < width) {
            const std::string pad(width - length, ' ');
            text = alignment > 0 ? pad + text : text + pad;
        }
        out += text;
    }
    return out;
}

std::optional<std::string> SceneHelper::GetMD5(std::string_view content) {
    // Empty text gives no value instead of a digest, so callers have to test the result before
    // using it.
    if (content.empty()) return std::nullopt;
    return base::Md5Hex(content);
}

}  // namespace Common::Utils
