// How a chat line becomes formatted text: colour codes, bold pairs, removed
// control characters, line classes and the colour table.
#include <gtest/gtest.h>

#include "IrcFormatting.h"

using irc::ChatRun;
using irc::ColorSpan;
using irc::FormatChatLine;
using irc::IrcColor;

namespace {

const QString kPrefix = QStringLiteral("(12:00:00) ");
const QColor kBlack(0, 0, 0), kNavy(0, 0, 128), kMaroon(128, 0, 0), kRed(255, 0, 0);
const QColor kBlue(0, 0, 255), kGreen(0, 128, 0), kYellow(255, 255, 0), kSilver(192, 192, 192);

// A stretch of the expected line after the prefix.
struct Piece {
  QString text;
  QColor fore;
  QColor back = {};
  bool bold = false;
  QString link = {};
};

// The pieces as runs after a black prefix (merged where formats match).
QList<ChatRun> Runs(const QList<Piece>& pieces) {
  QList<ChatRun> runs{{0, int(kPrefix.size()), kBlack, {}, false}};
  int at = int(kPrefix.size());
  for (const Piece& p : pieces) {
    ChatRun& last = runs.last();
    if (last.fore == p.fore && last.back == p.back && last.bold == p.bold && p.link.isEmpty() && last.link.isEmpty())
      last.length += int(p.text.size());
    else
      runs.append({at, int(p.text.size()), p.fore, p.back, p.bold, p.link});
    at += int(p.text.size());
  }
  return runs;
}

QString Text(const QList<Piece>& pieces) {
  QString text = kPrefix;
  for (const Piece& p : pieces) text += p.text;
  return text;
}

struct FormatCase {
  const char* name;
  QByteArray line;
  QList<Piece> expected;
};

class ChatLineFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ChatLineFormat, TextAndRuns) {
  const FormatCase& c = GetParam();
  const irc::ChatLineText shown = FormatChatLine(kPrefix, c.line);
  EXPECT_EQ(shown.text, Text(c.expected));
  EXPECT_EQ(shown.runs, Runs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChatLineFormat,
    testing::Values(
        FormatCase{"RedOnBlack", "\x03" "4,1word", {{"word", kRed, kBlack}}},
        FormatCase{"BareCodeResets", "\x03" "4red \x03" "black", {{"red ", kRed}, {"black", kBlack}}},
        FormatCase{"BackgroundCarriedOver", "\x03" "4,1a\x03" "2b", {{"a", kRed, kBlack}, {"b", kNavy, kBlack}}},
        FormatCase{"ThirdDigitIsText", "\x03" "123", {{"3", kBlue}}},
        FormatCase{"ColourAbove15IsBlack", "\x03" "20word", {{"word", kBlack}}},
        FormatCase{"CommaWithoutBackground", "\x03" "4,x", {{"x", kRed}}},
        FormatCase{"CommaWithoutForeground", "\x03,5", {{",5", kBlack}}},
        FormatCase{"BoldPair", "a\x02" "b\x02" "c", {{"a", kBlack}, {"b", kBlack, {}, true}, {"c", kBlack}}},
        FormatCase{"UnpairedBoldToEnd", "a\x02" "b c", {{"a", kBlack}, {"b c", kBlack, {}, true}}},
        FormatCase{"UnderlineRemoved", "a\x1F" "b\x1F", {{"ab", kBlack}}},
        FormatCase{"PlainRemovedWithoutReset", "\x02\x03" "4a\x0F" "b", {{"ab", kRed, {}, true}}},
        FormatCase{"StatusLineNavy", "*** Verbindung", {{"*** Verbindung", kNavy}}},
        FormatCase{"EventLineMaroon", "** Channel", {{"** Channel", kMaroon}}},
        FormatCase{"MessageWithBoldNick", "\x02nick\x02 > hi", {{"nick", kBlack, {}, true}, {" > hi", kBlack}}},
        FormatCase{"ColourOverridesClass", "*** \x03" "4x", {{"*** ", kNavy}, {"x", kRed}}},
        FormatCase{"CodeAtEndCoversNothing", "ab\x03" "4", {{"ab", kBlack}}},
        FormatCase{"OtherControlsShowAsMarks", "\x01" "ACTION\x01\r\n",
                   {{QString::fromUtf16(u"\u2401ACTION\u2401\u240d\u240a"), kBlack}}},
        // "ä" is two bytes of UTF-8 but one character: colours stay put.
        FormatCase{"MultiByteBeforeCode", "\xc3\xa4 \x03" "4rot", {{QString::fromUtf8("ä "), kBlack}, {"rot", kRed}}},
        FormatCase{"Windows1252Line", "\xe4\x03" "4rot\xe4", {{QString::fromUtf8("ä"), kBlack}, {QString::fromUtf8("rotä"), kRed}}},
        FormatCase{"LinkInTheColourOfItsPlace", "\x03" "4,1http://a.de/x\x03 y",
                   {{"http://a.de/x", kRed, kBlack, false, "http://a.de/x"}, {" y", kBlack}}},
        FormatCase{"BoldLink", "\x02http://a.de\x02.", {{"http://a.de", kBlack, {}, true, "http://a.de"}, {".", kBlack}}},
        FormatCase{"CodesEndALink", "http://a.de\x0Fx http://b.de\x1Fy",
                   {{"http://a.de", kBlack, {}, false, "http://a.de"}, {"x ", kBlack},
                    {"http://b.de", kBlack, {}, false, "http://b.de"}, {"y", kBlack}}},
        FormatCase{"LinksApartOnlyByACode", "http://a.de\x02http://b.de",
                   {{"http://a.de", kBlack, {}, false, "http://a.de"},
                    {"http://b.de", kBlack, {}, true, "http://b.de"}}},
        FormatCase{"Banner", "\x03" "3,8daVozazu \x02software\x03" "4,15IRC-Client",
                   {{"daVozazu ", kGreen, kYellow}, {"software", kGreen, kYellow, true},
                    {"IRC-Client", kRed, kSilver, true}}}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(ParseColorCodes, SpansAreOneBasedAndReachTheNextCode) {
  QString s = QStringLiteral("ab\x03" "4,1cd\x03" "12ef\x03" "gh");
  const QList<ColorSpan> spans = irc::ParseColorCodes(s);
  EXPECT_EQ(s, QStringLiteral("abcdefgh"));
  EXPECT_EQ(spans, (QList<ColorSpan>{{3, 2, 4, 1}, {5, 2, 12, 1}, {7, 2, 1, -1}}));
}

TEST(IrcColor, TableAndOutOfRange) {
  EXPECT_EQ(IrcColor(0), QColor(255, 255, 255));
  EXPECT_EQ(IrcColor(7), QColor(252, 127, 0));
  EXPECT_EQ(IrcColor(14), QColor(128, 128, 128));
  EXPECT_EQ(IrcColor(15), kSilver);
  EXPECT_EQ(IrcColor(16), kBlack);
  EXPECT_EQ(IrcColor(99), kBlack);
}

TEST(ChatTimePrefix, HoldsTheTimeInBrackets) {
  const QString prefix = irc::ChatTimePrefix();
  EXPECT_TRUE(prefix.startsWith(u'(')) << prefix;
  EXPECT_TRUE(prefix.endsWith(QStringLiteral(") "))) << prefix;
  EXPECT_TRUE(prefix.contains(u':')) << prefix;
}

}  // namespace
