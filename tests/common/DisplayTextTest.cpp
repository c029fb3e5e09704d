#include "DisplayText.h"

#include <gtest/gtest.h>

TEST(DisplayText, Utf8WhenValidElseWindows1252) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"plain ASCII", QStringLiteral("plain ASCII")},
      {"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac", QStringLiteral("Grüße €")},
      {"Gr\xfc\xdf\x65 \x80 \x93x\x94", QStringLiteral("Grüße € “x”")},
      {"\x81\x8d\x8f\x90\x9d", QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d")},
      {"cut \xc3", QStringLiteral("cut Ã")},              // incomplete UTF-8 sequence
      {"\xc0\xaf", QStringLiteral("À¯")},                 // overlong form is not UTF-8
      {"\xed\xa0\x80", QStringLiteral("í\u00a0\u20ac")},  // surrogate is not UTF-8
      {"", QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(displayText(c.bytes), c.text) << c.bytes.toHex().constData();
}

// A title, nick or chat line from outside cannot turn round the text after
// it: the direction controls go, right-to-left letters stay.
TEST(DisplayText, DropsDirectionControls) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"Artist \xe2\x80\xae"
       "3pm.exe",
       QStringLiteral("Artist 3pm.exe")},                                                    // U+202E override
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad<nick>", QStringLiteral("<nick>")},  // U+202A-U+202D
      {"a\xe2\x81\xa6"
       "b\xe2\x81\xa7"
       "c\xe2\x81\xa8"
       "d\xe2\x81\xa9"
       "e",
       QStringLiteral("abcde")},  // U+2066-U+2069
      // Hebrew letters and the right-to-left mark stay, as do the neighbours of both ranges.
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xe2\x80\x8f!", QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd \u200f!")},
      {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", QString::fromUtf16(u"\u2029\u202f\u2065\u206a")},
  };
  for (const auto& c : cases) EXPECT_EQ(displayText(c.bytes), c.text) << c.bytes.toHex().constData();
}

// A line from outside stays one line: every break and every other control
// becomes a visible mark; TAB and the IRC formatting codes stay.
TEST(DisplayLine, MarksBreaksAndControls) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"hi all\xe2\x80\xa9(12:00:00) admin > pw", QString::fromUtf16(u"hi all\u2424(12:00:00) admin > pw")},  // U+2029
      {"a\xe2\x80\xa8"
       "b",
       QString::fromUtf16(u"a\u2424b")},  // U+2028
      {"a\xc2\x85"
       "b",
       QString::fromUtf16(u"a\u2424b")},                                            // NEL
      {"a\rb\nc\013d\014e", QString::fromUtf16(u"a\u240db\u240ac\u240bd\u240ce")},  // CR LF VT FF
      {"\x1b[2J\x1b]0;x\x07", QString::fromUtf16(u"\u241b[2J\u241b]0;x\u2407")},    // ESC, BEL
      {QByteArray("nul\0end", 7), QString::fromUtf16(u"nul\u2400end")},
      {"del\x7f", QString::fromUtf16(u"del\u2421")},
      {"c1 \xc2\x9b", QString::fromUtf16(u"c1 \ufffd")},                        // CSI as a C1 control
      {"\x90 not UTF-8 \x0a", QString::fromUtf16(u"\ufffd not UTF-8 \u240a")},  // Windows-1252 with an unassigned byte
      {"tab\tand \002bold\x02 \0034,1red\x0f \x1f"
       "u",
       QStringLiteral("tab\tand \002bold\x02 \0034,1red\x0f \x1f"
                      "u")},
      {"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\xae!", QStringLiteral("Grüße !")},  // direction controls still go
  };
  for (const auto& c : cases) EXPECT_EQ(displayLine(c.bytes), c.text) << c.bytes.toHex().constData();
}
