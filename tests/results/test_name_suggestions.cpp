#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/NameSuggestions.h"

namespace {

const std::vector<std::string> tNames = {
    "Houdini 1.5a", "Komodo 4",     "Stockfish 2.2", "Stockfish 2.1",
    "Critter 1.4",  "houdini 1.5a", "Rybka 4.1",     "Rybka 4",
    "Gull 1.2",     "Ab",           "Houdini 1.5a",
};

struct SuggestCase {
  const char* name;
  std::vector<std::string> expected;
};

const SuggestCase tSuggestCase[] = {
    // Case-insensitive equals first (list order), each name once.
    {"HOUDINI 1.5A", {"Houdini 1.5a", "houdini 1.5a"}},
    {"houdini 1.5", {"Houdini 1.5a", "houdini 1.5a"}},
    // Letter case is not counted in the distance.
    {"houdni 1.5A", {"Houdini 1.5a", "houdini 1.5a"}},
    // Closest first, ties in list order, at most three.
    {"Stockfish 2", {"Stockfish 2.2", "Stockfish 2.1"}},
    {"rybka 4.2", {"Rybka 4.1", "Rybka 4"}},
    // Two edits away, but not "Rybka 4.1", four away.
    {"Rybka", {"Rybka 4"}},
    {"Rybka 4.", {"Rybka 4.1", "Rybka 4"}},
    {"Rybka 4.12", {"Rybka 4.1", "Rybka 4"}},
    // More than max(2, length / 3) edits.
    {"Gul", {}},
    // Short names allow two edits, but not a change of every character.
    {"gul 1.2", {"Gull 1.2"}},
    {"ab", {"Ab"}},
    {"xy", {}},
    {"a", {"Ab"}},
    {"Fritz 13", {}},
    {"", {}},
};

TEST(NameSuggestions, ClosestNames) {
  for (const SuggestCase& c : tSuggestCase)
    EXPECT_EQ(c.expected, SuggestNames(c.name, tNames)) << c.name;
  EXPECT_EQ(std::vector<std::string>(), SuggestNames("Komodo 4", {}));
}

TEST(NameSuggestions, AtMostTheCountAsked) {
  const std::vector<std::string> names = {"A1", "A2", "A3", "A4", "A5"};
  EXPECT_EQ(std::vector<std::string>({"A1", "A2", "A3"}),
            SuggestNames("A", names));
  EXPECT_EQ(std::vector<std::string>({"A1"}), SuggestNames("A", names, 1));
  // The closer name wins over list order.
  EXPECT_EQ(std::vector<std::string>({"A55", "A1", "A2"}),
            SuggestNames("A55", {"A1", "A2", "A3", "A55"}));
}

TEST(NameSuggestions, SuggestionLine) {
  EXPECT_EQ("", FormatSuggestions({}));
  EXPECT_EQ("did you mean \"Houdini 1.5a\"?",
            FormatSuggestions({"Houdini 1.5a"}));
  EXPECT_EQ("did you mean \"A\" or \"B\"?", FormatSuggestions({"A", "B"}));
  EXPECT_EQ("did you mean \"A\", \"B\" or \"C\"?",
            FormatSuggestions({"A", "B", "C"}));
}

// Ten thousand long, similar names: the closest one is still found.
TEST(NameSuggestions, ClosestAmongManySimilarNames) {
  std::vector<std::string> names;
  for (int i = 0; i < 10000; i++)
    names.push_back("Engine number " + std::to_string(i * 7919) +
                    " version 1.0 (64-bit)");
  names.push_back("Engine number 12345 version 1.0 (64-bit)");
  const std::vector<std::string> found =
      SuggestNames("engine number 12345 version 1.0 (64bit)", names);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ("Engine number 12345 version 1.0 (64-bit)", found[0]);
}

}  // namespace
