// Tab completion of nicks: a table of lines, carets and Tab presses.
#include <gtest/gtest.h>

#include "NickCompletion.h"

using irc::InputLine;
using irc::NickCompletion;

TEST(NickCompletion, CompletesAndCycles) {
  // The status characters @, + and % must be skipped, and the mixed case checks that matching
  // ignores case.
  const QList<QByteArray> users{"@Alice", "+alfred", "bob", "Albert", "%carol", "al"};
  struct Case {
    const char* name;
    InputLine line;
    std::vector<InputLine> afterTabs;  // empty: Tab completes nothing
  };
  // Case-insensitive order is al, Albert, alfred, Alice, so Tab on "al" starts with the exact
  // nick, walks on and wraps back to "al: ". At the start of a line a nick gets ": ", elsewhere a
  // space, and the caret lands after it.
  const Case cases[] = {
      {"start of the line, then cycling round",
       {"al", 2},
       {{"al: ", 4}, {"Albert: ", 8}, {"alfred: ", 8}, {"Alice: ", 7}, {"al: ", 4}}},
      {"ignoring case and the status character", {"CAR", 3}, {{"carol: ", 7}}},
      {"in the middle of a line", {"hi bo", 5}, {{"hi bob ", 7}}},
      {"before more text", {"hi bo there", 5}, {{"hi bob there", 7}}},
      {"before more text without a space", {"hi bothere", 5}, {{"hi bob there", 7}}},
      {"no user begins so", {"hi zed", 6}, {}},
      {"no word before the caret", {"hi ", 3}, {}},
      {"empty line", {"", 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NickCompletion completion;
    InputLine line = c.line;
    if (c.afterTabs.empty()) {
      EXPECT_EQ(completion.complete(line, users), std::nullopt);
    }
    for (const InputLine& expected : c.afterTabs) {
      const auto next = completion.complete(line, users);
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(next->text, expected.text);
      EXPECT_EQ(next->caret, expected.caret);
      // Feeding each result back as the next line is what lets the next Tab cycle instead of
      // starting over.
      line = *next;
    }
  }
}

// Typing after a completion starts a new one from the word then before
// the caret.
TEST(NickCompletion, AnEditStartsAfresh) {
  NickCompletion completion;
  const QList<QByteArray> users{"alice", "albert", "bob"};
  // albert sorts before alice, so the first Tab picks it.
  auto line = completion.complete({"al", 2}, users);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "albert: ");
  // Typing "b" moves the caret from 8 to 9 and changes the line, so the next Tab completes "b" to
  // bob in mid-line.
  line = completion.complete({line->text + "b", line->caret + 1}, users);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "albert: bob ");
}
