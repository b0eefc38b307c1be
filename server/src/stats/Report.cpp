#include "stats/Report.h"

#include <algorithm>
#include <iterator>
#include <map>

#include <fmt/format.h>

#include "stats/Text.h"

// Stored texts go to a terminal, so they pass withoutControls() whatever the store holds.

namespace stats {

Report buildReport(Store& store, const Catalogue& catalogue, const ReportOptions& options) {
    Report report;
    std::vector<TitleCounts> rows = store.counts(catalogue.size());
    auto row = rows.begin();
    for (int id = 0; id < catalogue.size(); ++id) {
        TitleLine line;
        line.id = id;
        line.name = catalogue.name(id);
        while (row != rows.end() && row->id < id) ++row;
        if (row != rows.end() && row->id == id) {
            line.guesses = row->firstTry + row->secondTry + row->thirdTry;
            line.firstTry = row->firstTry;
        }
        if (line.guesses > 0) line.firstShare = static_cast<double>(line.firstTry) / static_cast<double>(line.guesses);
        if (line.guesses >= options.minGuesses) {
            if (line.firstShare >= options.easyShare) {
                line.flag = Difficulty::TooEasy;
            } else if (line.firstShare <= options.hardShare) {
                line.flag = Difficulty::TooHard;
            }
        }
        report.titles.push_back(std::move(line));
    }

    struct Group {
        SuggestionGroup out;
        std::map<std::string, std::int64_t> spellings;
    };
    std::map<std::string, Group> groups;
    for (const Suggestion& s : store.suggestions()) {
        Group& g = groups[foldName(s.name)];
        ++g.out.count;
        if (s.titleType >= 0 && s.titleType < 4) ++g.out.byType[static_cast<std::size_t>(s.titleType)];
        ++g.spellings[trimSpaces(s.name)];
    }
    for (auto& [key, g] : groups) {
        // Most frequent spelling; ties go to the one that sorts first, so the report is stable.
        auto best = std::max_element(g.spellings.begin(), g.spellings.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        g.out.name = best->first;
        report.suggestions.push_back(std::move(g.out));
    }
    std::stable_sort(report.suggestions.begin(), report.suggestions.end(),
                     [](const SuggestionGroup& a, const SuggestionGroup& b) { return a.count > b.count; });
    return report;
}

std::string formatReport(const Report& report, const ReportOptions& options) {
    fmt::memory_buffer out;
    auto put = std::back_inserter(out);
    fmt::format_to(put, "Titles ({}): flagged too easy at a first-try share of {:.0f}% or more, too hard at "
                        "{:.0f}% or less, over at least {} guesses\n",
                   report.titles.size(), options.easyShare * 100, options.hardShare * 100, options.minGuesses);
    fmt::format_to(put, "{:>6}  {:>9}  {:>9}  {:<9}  {}\n", "id", "guesses", "1st try", "flag", "name");
    std::size_t easy = 0, hard = 0;
    for (const TitleLine& t : report.titles) {
        const char* flag = t.flag == Difficulty::TooEasy ? "TOO EASY" : t.flag == Difficulty::TooHard ? "TOO HARD" : "";
        easy += t.flag == Difficulty::TooEasy;
        hard += t.flag == Difficulty::TooHard;
        std::string share = t.guesses > 0 ? fmt::format("{:.1f}%", t.firstShare * 100) : "-";
        fmt::format_to(put, "{:>6}  {:>9}  {:>9}  {:<9}  {}\n", t.id, t.guesses, share, flag, withoutControls(t.name));
    }
    fmt::format_to(put, "{} too easy, {} too hard\n\n", easy, hard);

    std::int64_t total = 0;
    for (const auto& g : report.suggestions) total += g.count;
    fmt::format_to(put, "Suggestions ({} in {} names)\n", total, report.suggestions.size());
    fmt::format_to(put, "{:>6}  {:<27}  {}\n", "count", "anime/manga/game/western", "name");
    for (const auto& g : report.suggestions) {
        std::string types = fmt::format("{}/{}/{}/{}", g.byType[0], g.byType[1], g.byType[2], g.byType[3]);
        fmt::format_to(put, "{:>6}  {:<27}  {}\n", g.count, types, withoutControls(g.name));
    }
    return fmt::to_string(out);
}

}  // namespace stats
