// The real davozazu program started with command lines a user types, with
// and without a display: what it prints where, and how it ends.
#include "CommandLine.h"
#include "Version.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// One command line run, with the display it sees and the expected exit code and output beginnings.
struct Case {
  const char* name;
  QStringList arguments;
  const char* display;  // DISPLAY, nullptr = unset
  int exitCode;
  QString out;  // what stdout starts with
  QString err;  // what stderr starts with
};

// A display number where no X server listens.
const char* const kDeadDisplay = ":987";

// Each Case below runs as its own test, named by its name field.
class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, PrintsAndEndsAsAUserExpects) {
  const Case& c = GetParam();
  // Makes sure kDeadDisplay really has no X socket; otherwise the display cases would reach a
  // server.
  ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X987")));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Clears every way the child could find a display in the test's own session, so only c.display
  // decides.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) env.remove(name);
  if (c.display) env.insert("DISPLAY", c.display);
  QProcess program;
  program.setProcessEnvironment(env);
  // The binary's folder comes from the environment of the test run.
  program.start(qEnvironmentVariable("DAVOZAZU_BIN_DIR") + "/davozazu", c.arguments);
  // A hang fails here instead of blocking the suite.
  ASSERT_TRUE(program.waitForFinished(20000));
  const QString out = QString::fromUtf8(program.readAllStandardOutput());
  const QString err = QString::fromUtf8(program.readAllStandardError());
  // A crash would end abnormally with an unrelated code; err is printed to show why.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
  EXPECT_EQ(program.exitCode(), c.exitCode) << err;
  // An empty expectation demands that nothing at all was printed; otherwise only the beginning is
  // compared.
  EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out)) << out;
  EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.startsWith(c.err)) << err;
  // The program must report a missing display in its own words, without Qt's platform plugin
  // messages.
  EXPECT_FALSE(err.contains("qt.qpa")) << err;
}

// Expected texts come from the same functions the program prints with, so the tests do not copy
// their wording.
const QString kUsage = QString::fromStdString(usageText());
const QString kNoDisplay = QString::fromStdString(noDisplayText());

// Help wins over a later bad option, and -session with its value is taken as a Qt option rather
// than a stray argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        Case{"Help", {"--help"}, nullptr, 0, kUsage, ""}, Case{"ShortHelp", {"-h"}, nullptr, 0, kUsage, ""},
        Case{"HelpBeforeABadOption", {"--help", "--bogus"}, nullptr, 0, kUsage, ""},
        Case{"Version", {"--version"}, nullptr, 0, "daVozazu " DAVOZAZU_VERSION "\n", ""},
        Case{"ShortVersion", {"-V"}, kDeadDisplay, 0, "daVozazu " DAVOZAZU_VERSION "\n", ""},
        Case{"UnknownOption", {"--bogus"}, nullptr, 2, "", "davozazu: unbekannte Option \"--bogus\"\n\n" + kUsage},
        Case{"UnknownShortOption", {"-x"}, kDeadDisplay, 2, "", "davozazu: unbekannte Option \"-x\""},
        Case{"StrayArgument", {"radio.pls"}, nullptr, 2, "", "davozazu: unerwartetes Argument \"radio.pls\""},
        Case{"QtOptionWithoutItsValue", {"-style"}, nullptr, 2, "", "davozazu: Option \"-style\" braucht einen Wert"},
        Case{"NoDisplay", {}, nullptr, 1, "", kNoDisplay},
        Case{"DisplayWithoutServer", {}, kDeadDisplay, 1, "", kNoDisplay},
        Case{"QtDisplayOptionWithoutServer", {"-display", kDeadDisplay}, nullptr, 1, "", kNoDisplay},
        Case{"SessionRestartWithoutDisplay", {"-session", "1234", "--reverse"}, nullptr, 1, "", kNoDisplay}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The missing-display message keeps exactly two non-empty lines, one per language.
TEST(CommandLineText, NoDisplayIsOneGermanAndOneEnglishLine) {
  const QStringList lines = kNoDisplay.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains("Keine grafische Anzeige"));
  EXPECT_TRUE(lines[1].contains("cannot open a display"));
}

}  // namespace
