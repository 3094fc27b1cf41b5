// A second start looks at the port's holder again before calling it a
// stranger: a copy started at the same moment may not be recognisable yet.
#include <gtest/gtest.h>

#include <vector>

#include "host_config.hpp"
#include "port_owner.hpp"

namespace lumo {
namespace {
std::vector<bool> noThenYes(int noes) {
  std::vector<bool> answers(static_cast<std::size_t>(noes), false);
  answers.push_back(true);
  return answers;
}

TEST(OwnerCheck, LooksAgainUntilTheHolderIsRecognisedAndNoMoreThanTheSetTimes) {
  struct Case {
    const char* what;
    std::vector<bool> answers;  // one per look; past the end, no
    bool recognised;
    int looks;
  };
  const Case cases[] = {
      {"recognised at once", {true}, true, 1},
      {"recognised at the third look", {false, false, true}, true, 3},
      {"recognised at the last look", noThenYes(kOwnerCheckAttempts - 1), true, kOwnerCheckAttempts},
      {"recognised one look too late", noThenYes(kOwnerCheckAttempts), false, kOwnerCheckAttempts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int looks = 0;
    const bool recognised = recognisedWithinAttempts([&] {
      const bool yes = looks < static_cast<int>(c.answers.size()) && c.answers[looks];
      ++looks;
      return yes;
    });
    EXPECT_EQ(recognised, c.recognised);
    EXPECT_EQ(looks, c.looks);
  }
}
}  // namespace
}  // namespace lumo
