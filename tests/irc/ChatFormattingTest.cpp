// How a chat line becomes formatted text: colour codes, bold pairs, removed
// control characters, line classes and the colour table.
#include <gtest/gtest.h>

#include "IrcFormatting.h"

using irc::ChatRun;
using irc::ColorSpan;
using irc::formatChatLine;
using irc::ircColor;

namespace {

// Every expected text starts with this prefix, which is 11 characters long, so the first run after
// it starts at offset 11.
const QString kPrefix = QStringLiteral("(12:00:00) ");
// Expected colours as RGB values; runs are compared with QColor equality, so ircColor has to
// return exactly these values.
const QColor kBlack(0, 0, 0), kNavy(0, 0, 128), kMaroon(128, 0, 0), kRed(255, 0, 0);
const QColor kBlue(0, 0, 255), kGreen(0, 128, 0), kYellow(255, 255, 0), kSilver(192, 192, 192);

// A stretch of the expected line after the prefix.
struct Piece {
  QString text;
  QColor fore;
  // A default QColor is invalid and stands for no background, as in the prefix run.
  QColor back = {};
  bool bold = false;
  // Empty means no link. A stretch with a link gets a run of its own in runs(), even when its
  // format matches the run before it.
  QString link = {};
};

// The pieces as runs after a black prefix (merged where formats match).
QList<ChatRun> runs(const QList<Piece>& pieces) {
  // The prefix run comes first: start 0, length 11, black, no background, not bold. For example,
  // pieces {"a", red, black} and {"b", navy, black} append {11,1,red,black} and {12,1,navy,black},
  // while a single black piece "ab" merges into the prefix run and makes it {0,13,black}.
  QList<ChatRun> runs{{0, int(kPrefix.size()), kBlack, {}, false}};
  int at = int(kPrefix.size());
  for (const Piece& p : pieces) {
    ChatRun& last = runs.last();
    // A piece merges only when neither it nor the last run carries a link, so a link run keeps its
    // exact extent and the text after it starts a new run.
    if (last.fore == p.fore && last.back == p.back && last.bold == p.bold && p.link.isEmpty() && last.link.isEmpty())
      last.length += int(p.text.size());
    else
      runs.append({at, int(p.text.size()), p.fore, p.back, p.bold, p.link});
    // The offset advances whether or not the piece merged, so each start counts every character
    // after the prefix.
    at += int(p.text.size());
  }
  return runs;
}

QString text(const QList<Piece>& pieces) {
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
  // The prefix is passed apart from the raw bytes and comes back as the opening black run.
  const irc::ChatLineText shown = formatChatLine(kPrefix, c.line);
  EXPECT_EQ(shown.text, text(c.expected));
  EXPECT_EQ(shown.runs, runs(c.expected));
}

// An octal escape takes at most three digits, so "\0034" is code 3 followed by the digit 4. The
// rows pin these rules: at most two colour digits are read, so "\003123" is colour 12 followed by
// the text "3". Numbers above 15 give black. A bare code resets to black, while a foreground-only
// code keeps the earlier background. A comma after a foreground is dropped when no digit follows
// it, but stays as text when there is no foreground. A colour overrides a line's class colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatLineFormat,
    testing::Values(
        FormatCase{"RedOnBlack", "\0034,1word", {{"word", kRed, kBlack}}},
        FormatCase{"BareCodeResets", "\0034red \003black", {{"red ", kRed}, {"black", kBlack}}},
        FormatCase{"BackgroundCarriedOver", "\0034,1a\0032b", {{"a", kRed, kBlack}, {"b", kNavy, kBlack}}},
        FormatCase{"ThirdDigitIsText", "\003123", {{"3", kBlue}}},
        FormatCase{"ColourAbove15IsBlack", "\00320word", {{"word", kBlack}}},
        FormatCase{"CommaWithoutBackground", "\0034,x", {{"x", kRed}}},
        FormatCase{"CommaWithoutForeground", "\x03,5", {{",5", kBlack}}},
        FormatCase{"BoldPair", "a\002b\002c", {{"a", kBlack}, {"b", kBlack, {}, true}, {"c", kBlack}}},
        FormatCase{"UnpairedBoldToEnd", "a\002b c", {{"a", kBlack}, {"b c", kBlack, {}, true}}},
        FormatCase{"UnderlineRemoved", "a\037b\x1F", {{"ab", kBlack}}},
        FormatCase{"PlainRemovedWithoutReset", "\x02\0034a\017b", {{"ab", kRed, {}, true}}},
        FormatCase{"StatusLineNavy", "*** Verbindung", {{"*** Verbindung", kNavy}}},
        FormatCase{"EventLineMaroon", "** Channel", {{"** Channel", kMaroon}}},
        FormatCase{"MessageWithBoldNick", "\x02nick\x02 > hi", {{"nick", kBlack, {}, true}, {" > hi", kBlack}}},
        FormatCase{"ColourOverridesClass", "*** \0034x", {{"*** ", kNavy}, {"x", kRed}}},
        FormatCase{"CodeAtEndCoversNothing", "ab\0034", {{"ab", kBlack}}},
        FormatCase{"OtherControlsShowAsMarks",
                   "\001ACTION\x01\r\n",
                   {{QString::fromUtf16(u"\u2401ACTION\u2401\u240d\u240a"), kBlack}}},
        // "ä" is two bytes of UTF-8 but one character: colours stay put.
        FormatCase{"MultiByteBeforeCode", "\xc3\xa4 \0034rot", {{QString::fromUtf8("ä "), kBlack}, {"rot", kRed}}},
        FormatCase{"Windows1252Line",
                   "\xe4\0034rot\xe4",
                   {{QString::fromUtf8("ä"), kBlack}, {QString::fromUtf8("rotä"), kRed}}},
        FormatCase{"LinkInTheColourOfItsPlace",
                   "\0034,1http://a.de/x\x03 y",
                   {{"http://a.de/x", kRed, kBlack, false, "http://a.de/x"}, {" y", kBlack}}},
        FormatCase{"BoldLink",
                   "\x02http://a.de\x02.",
                   {{"http://a.de", kBlack, {}, true, "http://a.de"}, {".", kBlack}}},
        FormatCase{"CodesEndALink",
                   "http://a.de\x0Fx http://b.de\x1Fy",
                   {{"http://a.de", kBlack, {}, false, "http://a.de"},
                    {"x ", kBlack},
                    {"http://b.de", kBlack, {}, false, "http://b.de"},
                    {"y", kBlack}}},
        FormatCase{
            "LinksApartOnlyByACode",
            "http://a.de\x02http://b.de",
            {{"http://a.de", kBlack, {}, false, "http://a.de"}, {"http://b.de", kBlack, {}, true, "http://b.de"}}},
        FormatCase{
            "Banner",
            "\0033,8daVozazu \x02software\0034,15IRC-Client",
            {{"daVozazu ", kGreen, kYellow}, {"software", kGreen, kYellow, true}, {"IRC-Client", kRed, kSilver, true}}}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// parseColorCodes strips the codes from s in place and returns one span per code. The first code
// sits before 'c' at one-based position 3 and covers "cd" up to the next code, giving {3,2,4,1}.
// The second keeps background 1, giving {5,2,12,1}. The bare code gives {7,2,1,-1}, with -1 for no
// background, and it reaches the string's end.
TEST(ParseColorCodes, SpansAreOneBasedAndReachTheNextCode) {
  QString s = QStringLiteral("ab\0034,1cd\00312ef\x03"
                             "gh");
  const QList<ColorSpan> spans = irc::parseColorCodes(s);
  EXPECT_EQ(s, QStringLiteral("abcdefgh"));
  EXPECT_EQ(spans, (QList<ColorSpan>{{3, 2, 4, 1}, {5, 2, 12, 1}, {7, 2, 1, -1}}));
}

// Indices 0 to 15 read the table. Anything above, such as 16 or 99, falls back to black, which is
// why colour 20 in a line shows black.
TEST(IrcColor, TableAndOutOfRange) {
  EXPECT_EQ(ircColor(0), QColor(255, 255, 255));
  EXPECT_EQ(ircColor(7), QColor(252, 127, 0));
  EXPECT_EQ(ircColor(14), QColor(128, 128, 128));
  EXPECT_EQ(ircColor(15), kSilver);
  EXPECT_EQ(ircColor(16), kBlack);
  EXPECT_EQ(ircColor(99), kBlack);
}

// The prefix holds the current time, so only its shape is checked: an opening bracket, a colon,
// and a closing bracket followed by a blank.
TEST(ChatTimePrefix, HoldsTheTimeInBrackets) {
  const QString prefix = irc::chatTimePrefix();
  EXPECT_TRUE(prefix.startsWith(u'(')) << prefix;
  EXPECT_TRUE(prefix.endsWith(QStringLiteral(") "))) << prefix;
  EXPECT_TRUE(prefix.contains(u':')) << prefix;
}

}  // namespace
