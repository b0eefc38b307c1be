#include "platform/text/RichText.h"

#include "platform/text/Utf8.h"

namespace platform {
namespace {

int hexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

char32_t lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

// Length of an opening tag at i (0: none), its colour in `out`.
std::size_t openingTag(std::u32string_view s, std::size_t i, Color& out) {
    if (i + 2 >= s.size() || s[i] != U'<' || s[i + 1] != U'#') return 0;
    std::size_t j = i + 2;
    unsigned v = 0;
    std::size_t digits = 0;
    while (j < s.size() && digits < 8) {
        int h = hexValue(s[j]);
        if (h < 0) break;
        v = (v << 4) | static_cast<unsigned>(h);
        ++digits;
        ++j;
    }
    if (j >= s.size() || s[j] != U'>') return 0;
    if (digits == 6) v = (v << 8) | 0xFFu;
    else if (digits != 8) return 0;
    out = Color::hex(v);
    return j + 1 - i;
}

constexpr std::u32string_view kClose = U"</color>";

bool closingTag(std::u32string_view s, std::size_t i) {
    if (i + kClose.size() > s.size()) return false;
    for (std::size_t k = 0; k < kClose.size(); ++k)
        if (lower(s[i + k]) != kClose[k]) return false;
    return true;
}

struct Token {
    std::size_t pos, len;
    bool open;
    Color color;
    bool matched = false;
};

}  // namespace

RichText parseRichText(std::string_view utf8) { return parseRichText(decodeUtf8(utf8)); }

RichText parseRichText(std::u32string_view s) {
    RichText out;
    parseRichText(s, out);
    return out;
}

void parseRichText(std::u32string_view s, RichText& out) {
    // Pass 1: find the tags and pair them, so that only paired tags disappear.
    static thread_local std::vector<Token> tokens;
    static thread_local std::vector<std::size_t> stack;
    static thread_local std::vector<std::optional<Color>> colors;
    tokens.clear();
    stack.clear();
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != U'<') { ++i; continue; }
        Color c;
        if (std::size_t n = openingTag(s, i, c)) {
            stack.push_back(tokens.size());
            tokens.push_back({i, n, true, c});
            i += n;
        } else if (closingTag(s, i)) {
            Token t{i, kClose.size(), false, {}};
            if (!stack.empty()) {
                tokens[stack.back()].matched = true;
                t.matched = true;
                stack.pop_back();
            }
            tokens.push_back(t);
            i += kClose.size();
        } else {
            ++i;
        }
    }

    // Pass 2: copy the text, turning the paired tags into colour runs.
    out.text.clear();
    out.runs.clear();
    out.runs.push_back({0, std::nullopt});
    colors.assign(1, std::nullopt);
    auto setRun = [&out](std::optional<Color> c) {
        if (out.runs.back().color == c) return;
        if (out.runs.back().start == out.text.size()) {
            out.runs.back().color = c;
            // Collapsing an empty run may make two neighbours equal.
            if (out.runs.size() > 1 && out.runs[out.runs.size() - 2].color == c) out.runs.pop_back();
        } else {
            out.runs.push_back({out.text.size(), c});
        }
    };
    std::size_t from = 0;
    for (const Token& t : tokens) {
        if (!t.matched) continue;
        out.text.append(s.substr(from, t.pos - from));
        from = t.pos + t.len;
        if (t.open) colors.push_back(t.color);
        else colors.pop_back();
        setRun(colors.back());
    }
    out.text.append(s.substr(from));
    while (out.runs.size() > 1 && out.runs.back().start >= out.text.size()) out.runs.pop_back();
}

void resolveColors(const std::vector<ColorRun>& runs, std::size_t count, Color base, std::vector<Color>& out) {
    out.resize(count);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::size_t begin = std::min(runs[r].start, count);
        std::size_t end = r + 1 < runs.size() ? std::min(runs[r + 1].start, count) : count;
        Color c = runs[r].color.value_or(base);
        for (std::size_t i = begin; i < end; ++i) out[i] = c;
    }
}

}  // namespace platform
