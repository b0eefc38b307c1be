// @file Lists as compact JSON objects with one "Items" array: {"Items":[4,0,7]}.
//
// Generic over integers and over records that have nlohmann to_json/from_json overloads.
#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <class T>
T jsonItem(const nlohmann::json& e) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // A fraction or an out-of-range number is damage, not a value to round.
        if (!e.is_number_integer()) throw JsonError("an item is not an integer");
        if (e.is_number_unsigned()) {
            auto v = e.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) throw JsonError("an item is out of range");
            return static_cast<T>(v);
        }
        auto v = e.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            throw JsonError("an item is out of range");
        return static_cast<T>(v);
    } else {
        return e.get<T>();
    }
}

// The lists the game writes itself, {"Items":[4,0,7]} with any JSON spacing, read without a JSON
// tree: a load reads seven of them per title count. Anything else (another member, a fraction,
// a leading zero, a number out of range, damage) gives none, and the full parser decides.
template <class T>
std::optional<std::vector<T>> fastIntegerItems(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    auto space = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    };
    auto literal = [&](std::string_view word) {
        space();
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
        p += word.size();
        return true;
    };
    if (!literal("{") || !literal("\"Items\"") || !literal(":") || !literal("[")) return std::nullopt;
    std::vector<T> items;
    items.reserve(static_cast<std::size_t>(end - p) / 2);
    space();
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            space();
            const char* digits = p < end && *p == '-' ? p + 1 : p;
            if (digits >= end || *digits < '0' || *digits > '9') return std::nullopt;
            if (*digits == '0' && digits + 1 < end && digits[1] >= '0' && digits[1] <= '9') return std::nullopt;
            T v{};
            auto [next, ec] = std::from_chars(p, end, v);
            if (ec != std::errc() || (next < end && (*next == '.' || *next == 'e' || *next == 'E'))) return std::nullopt;
            p = next;
            items.push_back(v);
            space();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            return std::nullopt;
        }
    }
    if (!literal("}")) return std::nullopt;
    space();
    if (p != end) return std::nullopt;
    return items;
}

template <class T>
constexpr bool kFastIntegers = std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>;

}  // namespace detail

// The deepest nesting of arrays and objects in text, brackets inside strings aside; the scan stops
// as soon as it passes limit (and returns limit + 1), so a flood of brackets costs nothing.
inline int jsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
            continue;
        }
        switch (ch) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest && (deepest = depth) > limit) return deepest;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

class JsonHelper {
public:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;

        friend void to_json(nlohmann::json& j, const Wrapper& w) { j = nlohmann::json{{"Items", w.Items}}; }
        friend void from_json(const nlohmann::json& j, Wrapper& w) {
            if (!j.is_object()) throw JsonError("not a JSON object");
            auto it = j.find("Items");
            if (it == j.end()) throw JsonError("no \"Items\" member");
            if (!it->is_array()) throw JsonError("\"Items\" is not an array");
            w.Items.clear();
            w.Items.reserve(it->size());
            for (const auto& e : *it) w.Items.push_back(detail::jsonItem<T>(e));
        }
    };

    using Error = JsonError;
    // Far beyond anything the game reads (a statistics list is three deep); the parser builds a
    // level per bracket, so a body of brackets alone would cost a hundred times its size.
    static constexpr int kMaxNesting = 64;

    template <class T>
    static std::string ToJson(const std::vector<T>& list) {
        if constexpr (detail::kFastIntegers<T>) {
            // What the JSON library writes for integers, without building its tree.
            std::string out = "{\"Items\":[";
            out.reserve(12 + list.size() * 4);
            char buf[24];
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i) out.push_back(',');
                out.append(buf, std::to_chars(buf, buf + sizeof buf, list[i]).ptr);
            }
            out += "]}";
            return out;
        }
        nlohmann::json j = Wrapper<T>{list};
        // Replacing bad UTF-8 keeps a record with a damaged text writable instead of throwing.
        return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    // Throws JsonHelper::Error for an empty text, text that is not JSON, or the wrong shape.
    template <class T>
    static std::vector<T> FromJson(std::string_view text) {
        if (text.empty()) throw Error("empty text");
        if constexpr (detail::kFastIntegers<T>)
            if (auto items = detail::fastIntegerItems<T>(text)) return std::move(*items);
        if (jsonNestingDepth(text, kMaxNesting) > kMaxNesting)
            throw Error("nested deeper than " + std::to_string(kMaxNesting) + " levels");
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded()) throw Error("not valid JSON");
        try {
            return j.get<Wrapper<T>>().Items;
        } catch (const nlohmann::json::exception& e) {
            throw Error(e.what());
        }
    }

    // The non-throwing form: none, with the reason in *why, for anything FromJson rejects.
    template <class T>
    static std::optional<std::vector<T>> TryFromJson(std::string_view text, std::string* why = nullptr) {
        try {
            return FromJson<T>(text);
        } catch (const Error& e) {
            if (why) *why = e.what();
            return std::nullopt;
        }
    }

};

}  // namespace game
