#include "game/content/EditorialRules.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>
#include <utf8proc.h>

#include "game/content/Catalogue.h"
#include "game/content/Unicode.h"
#include "platform/text/Utf8.h"

namespace game {
namespace editorial {

namespace {

bool isWordChar(char32_t cp) {
    if (cp > 0x10FFFF) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_ND:
            return true;
        default:
            return false;
    }
}

bool isCyrillic(char32_t cp) { return cp >= 0x400 && cp <= 0x4FF; }

// Joining words that a name may hold without giving anything away.
constexpr std::string_view kJoiningWords[] = {"with", "from", "where", "your", "that", "this", "what", "when",
                                              "into", "under", "over", "about", "were", "have"};

// Russian words that only «ты» uses, and nouns that merely end like a second-person verb.
constexpr std::string_view kInformalPronouns[] = {"ты",    "тебя",  "тебе",   "тобой",  "тобою",  "твой",
                                                  "твоя",  "твоё",  "твои",   "твоего", "твоей",  "твоему",
                                                  "твоим", "твоих", "твоими", "твою",   "твоём",  "сам-то"};
constexpr std::string_view kNotVerbs[] = {"брешь", "тишь", "вошь", "мышь", "глушь", "ешь"};

bool endsWith(const std::u32string& w, std::u32string_view tail) {
    return w.size() >= tail.size() && std::u32string_view(w).substr(w.size() - tail.size()) == tail;
}

}  // namespace

std::vector<std::u32string> words(std::string_view text) {
    std::vector<std::u32string> out;
    std::u32string current;
    for (char32_t cp : platform::decodeUtf8(stripColourTags(text))) {
        if (isWordChar(cp)) {
            auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
            if (lower == U'ё') lower = U'е';
            current += lower;
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

bool isTellingNameWord(const std::u32string& nameWord) {
    if (nameWord.size() < 4) return false;
    const std::string w = platform::encodeUtf8(nameWord);
    return std::find(std::begin(kJoiningWords), std::end(kJoiningWords), w) == std::end(kJoiningWords);
}

bool sharesStem(const std::u32string& nameWord, const std::u32string& textWord) {
    if (!isTellingNameWord(nameWord)) return false;
    const std::size_t ending = isCyrillic(nameWord.front()) ? 3 : 2;
    const std::size_t stem = std::max<std::size_t>(4, nameWord.size() > ending ? nameWord.size() - ending : 0);
    const std::size_t n = std::min(stem, nameWord.size());
    return textWord.size() >= n && textWord.compare(0, n, nameWord, 0, n) == 0;
}

std::vector<std::string> informalAddress(std::string_view russianText) {
    std::vector<std::string> out;
    for (const auto& w : words(russianText)) {
        const std::string utf8 = platform::encodeUtf8(w);
        const bool pronoun =
            std::find(std::begin(kInformalPronouns), std::end(kInformalPronouns), utf8) != std::end(kInformalPronouns);
        const bool verb = (endsWith(w, U"ешь") || endsWith(w, U"ишь")) && w.size() > 4 &&
                          std::find(std::begin(kNotVerbs), std::end(kNotVerbs), utf8) == std::end(kNotVerbs);
        if ((pronoun || verb) && std::find(out.begin(), out.end(), utf8) == out.end()) out.push_back(utf8);
    }
    return out;
}

}  // namespace editorial

namespace {

using editorial::words;

struct Fragment {
    std::string code;
    std::string text;
};

bool closesHere(std::string_view text, std::size_t at) {
    constexpr std::string_view kClose = "</color>";
    if (text.size() - at < kClose.size()) return false;
    for (std::size_t i = 0; i < kClose.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kClose[i]) return false;
    }
    return true;
}

// The coloured fragments of a text, well-formed ones only; the reader reports broken markup.
std::vector<Fragment> fragments(std::string_view text) {
    std::vector<Fragment> out;
    std::size_t i = 0;
    while ((i = text.find("<#", i)) != std::string_view::npos) {
        const auto close = text.find('>', i);
        if (close == std::string_view::npos) break;
        auto end = close;
        while (end < text.size() && !closesHere(text, end)) ++end;
        if (end >= text.size()) break;
        out.push_back({std::string(text.substr(i + 2, close - i - 2)), std::string(text.substr(close + 1, end - close - 1))});
        i = end;
    }
    return out;
}

std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string quoted(const std::u32string& w) {
    std::string out = "\"";
    for (char32_t cp : w) {
        utf8proc_uint8_t buf[4];
        const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return out + "\"";
}

struct TextField {
    const char* field;
    const std::string* text;
    bool description;
    bool russian;
};

// Another title's name as a run of words, found in a text only as whole words.
struct NameIndex {
    struct Entry {
        std::vector<std::u32string> words;
        int title;
        std::string name;
    };
    std::unordered_map<std::u32string, std::vector<Entry>> byFirstWord;

    void add(const std::optional<std::string>& name, int title) {
        if (!name) return;
        auto w = words(*name);
        std::size_t letters = 0;
        for (const auto& x : w) letters += x.size();
        if (w.empty() || letters < 4) return;
        auto& list = byFirstWord[w.front()];
        const std::string trimmed = trimWhiteSpace(*name);
        if (std::none_of(list.begin(), list.end(), [&](const Entry& e) { return e.title == title && e.words == w; }))
            list.push_back({std::move(w), title, trimmed});
    }

    // Titles other than `self` whose name stands in the text, in the order of the text.
    std::vector<const Entry*> foundIn(const std::vector<std::u32string>& text, int self) const {
        std::vector<const Entry*> out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto it = byFirstWord.find(text[i]);
            if (it == byFirstWord.end()) continue;
            for (const auto& e : it->second) {
                if (e.title == self || i + e.words.size() > text.size()) continue;
                if (!std::equal(e.words.begin(), e.words.end(), text.begin() + static_cast<std::ptrdiff_t>(i))) continue;
                if (std::find(out.begin(), out.end(), &e) == out.end()) out.push_back(&e);
            }
        }
        return out;
    }
};

}  // namespace

std::vector<ContentProblem> editorialProblems(const Catalogue& catalogue) {
    std::vector<ContentProblem> out;
    const auto& titles = catalogue.Titles;

    NameIndex names;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        names.add(titles[i].name_en, static_cast<int>(i));
        names.add(titles[i].name_ru, static_cast<int>(i));
    }
    std::map<std::string, int> firstWithName[2];

    for (std::size_t index = 0; index < titles.size(); ++index) {
        const Title& t = titles[index];
        const int id = static_cast<int>(index);
        auto report = [&](std::string field, std::string problem) {
            out.push_back({id, std::move(field), std::move(problem), false});
        };

        // Names, with their translations and aliases, and the words that would give them away.
        const std::pair<const char*, const std::optional<std::string>*> nameFields[] = {{"name_en", &t.name_en},
                                                                                        {"name_ru", &t.name_ru}};
        std::vector<std::u32string> nameWords;
        auto addNameWords = [&](std::string_view text) {
            for (auto& w : words(text))
                if (editorial::isTellingNameWord(w) && std::find(nameWords.begin(), nameWords.end(), w) == nameWords.end())
                    nameWords.push_back(std::move(w));
        };
        for (std::size_t lang = 0; lang < 2; ++lang) {
            const auto& [field, name] = nameFields[lang];
            if (!*name) continue;
            const std::string key = foldCase(trimWhiteSpace(**name));
            if (key.empty()) continue;
            addNameWords(**name);
            auto [it, fresh] = firstWithName[lang].emplace(key, id);
            if (!fresh) report(field, fmt::format("\"{}\" is also the name of title {}", trimWhiteSpace(**name), it->second));
        }
        if (index < catalogue.Aliases.size())
            for (const auto& alias : catalogue.Aliases[index]) addNameWords(alias);

        const TextField texts[] = {{"description_en", &t.description_en, true, false},
                                   {"hint_en", &t.hint_en, false, false},
                                   {"description_ru", &t.description_ru, true, true},
                                   {"hint_ru", &t.hint_ru, false, true}};
        for (const auto& f : texts) {
            const std::string readable = trimWhiteSpace(stripColourTags(*f.text));
            const auto textWords = words(readable);
            const auto frags = fragments(*f.text);

            if (f.description) {
                const auto length = utf16Length(readable);
                if (length < editorial::kDescriptionMin || length > editorial::kDescriptionMax)
                    report(f.field, fmt::format("{} characters to read; want {} to {}", length, editorial::kDescriptionMin,
                                                editorial::kDescriptionMax));
                if (frags.size() != editorial::kFragments)
                    report(f.field, fmt::format("{} colour fragments; want {}", frags.size(), editorial::kFragments));
            }
            std::vector<std::string> offPalette;
            for (const auto& fr : frags)
                if (std::find(editorial::kPalette.begin(), editorial::kPalette.end(), upper(fr.code)) ==
                    editorial::kPalette.end())
                    offPalette.push_back(fr.code);
            if (!offPalette.empty())
                report(f.field, fmt::format("colour {} is not in the palette ({})", join(offPalette),
                                            join({editorial::kPalette.begin(), editorial::kPalette.end()})));

            std::vector<std::string> giveaways;
            for (const auto& nw : nameWords)
                for (const auto& tw : textWords)
                    if (editorial::sharesStem(nw, tw)) {
                        const auto pair = quoted(tw) + (tw == nw ? "" : " (" + quoted(nw) + ")");
                        if (std::find(giveaways.begin(), giveaways.end(), pair) == giveaways.end()) giveaways.push_back(pair);
                    }
            if (!giveaways.empty())
                report(f.field, fmt::format("gives the answer away with a word of the name or an alias: {}", join(giveaways)));

            std::vector<std::string> others;
            for (const auto* e : names.foundIn(textWords, id))
                others.push_back(fmt::format("\"{}\" (title {})", e->name, e->title));
            if (!others.empty()) report(f.field, fmt::format("names another title of the catalogue: {}", join(others)));

            if (f.russian) {
                const auto informal = editorial::informalAddress(readable);
                if (!informal.empty())
                    report(f.field, fmt::format("addresses the player as «ты» ({}); the catalogue says «вы»", join(informal)));
            }

            if (!f.description) {
                const std::string* description = f.russian ? &t.description_ru : &t.description_en;
                for (const auto& fr : fragments(*description)) {
                    std::vector<std::u32string> telling;
                    for (auto& w : words(fr.text))
                        if (editorial::isTellingNameWord(w)) telling.push_back(std::move(w));
                    const bool repeated = !telling.empty() && std::all_of(telling.begin(), telling.end(), [&](const auto& w) {
                        return std::any_of(textWords.begin(), textWords.end(),
                                           [&](const auto& tw) { return editorial::sharesStem(w, tw); });
                    });
                    if (repeated) report(f.field, fmt::format("repeats the fragment \"{}\" of the description", fr.text));
                }
            }
        }

        const std::pair<const char*, std::int32_t> counters[] = {{"TRIES", t.TRIES},
                                                                 {"GUESSED_FIRST_TRY", t.GUESSED_FIRST_TRY},
                                                                 {"GUESSED_SECOND_TRY", t.GUESSED_SECOND_TRY},
                                                                 {"GUESSED_THIRD_TRY", t.GUESSED_THIRD_TRY}};
        for (const auto& [field, value] : counters)
            if (value != 0) report(field, fmt::format("is {}; a title ships with 0, the players' own answers count the rest", value));
    }
    return out;
}

}  // namespace game
