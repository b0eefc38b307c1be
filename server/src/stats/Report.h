// @file The authors' report: how each title fares, and what players suggest.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/Catalogue.h"
#include "stats/Store.h"

namespace stats {

struct ReportOptions {
    double easyShare = 0.9;
    double hardShare = 0.2;
    std::int64_t minGuesses = 50;
};

enum class Difficulty { Unflagged, TooEasy, TooHard };

struct TitleLine {
    int id = 0;
    std::string name;
    std::int64_t guesses = 0;
    std::int64_t firstTry = 0;
    double firstShare = 0.0;  // 0 when never guessed
    Difficulty flag = Difficulty::Unflagged;
};

struct SuggestionGroup {
    std::string name;  // the most frequent spelling, trimmed
    std::int64_t count = 0;
    std::array<std::int64_t, 4> byType{};  // per TITLE_TYPE 0..3
};

struct Report {
    std::vector<TitleLine> titles;            // in catalogue order
    std::vector<SuggestionGroup> suggestions;  // most suggested first
};

Report buildReport(Store& store, const Catalogue& catalogue, const ReportOptions& options);
std::string formatReport(const Report& report, const ReportOptions& options);

}  // namespace stats
