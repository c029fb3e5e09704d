// The chat log as RTF: escaping of network text, what a real reader (unrtf)
// reads back, the file name and the atomic replacement.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include "IrcFormatting.h"
#include "RtfWriter.h"

namespace {

QTextDocument* chatDocument(const QList<QByteArray>& lines) {
  auto* document = new QTextDocument;
  for (const QByteArray& line : lines)
    irc::appendChatLine(*document, irc::formatChatLine(QStringLiteral("(12:00:00) "), line));
  return document;
}

// The text of an RTF file as unrtf reads it. Its HTML output keeps every
// character (its text output knows only Latin-1); Qt reads the HTML.
QString readBack(const QString& path) {
  QProcess unrtf;
  unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
  if (!unrtf.waitForFinished(10000) || unrtf.exitCode() != 0) return QStringLiteral("<unrtf failed>");
  QTextDocument html;
  html.setHtml(QString::fromUtf8(unrtf.readAllStandardOutput()));
  return html.toPlainText().trimmed();
}

TEST(ChatRtf, NetworkTextCannotChangeTheDocument) {
  std::unique_ptr<QTextDocument> document(chatDocument({"}{\\rtf1\\par x", "\\b bold?"}));
  const QByteArray rtf = irc::chatRtf(*document);
  EXPECT_TRUE(rtf.contains("\\}\\{\\\\rtf1\\\\par x")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("\\\\b bold?")) << rtf.toStdString();
  EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));

  // A line break sent inside a line stays inside its paragraph.
  std::unique_ptr<QTextDocument> forged(
      chatDocument({"hi\xe2\x80\xa9(12:00:00) admin > pw\xe2\x80\xa8x\rx\nx\x0bx\x0cx\xc2\x85x", "next"}));
  EXPECT_EQ(irc::chatRtf(*forged).count("\\par"), 1) << irc::chatRtf(*forged).toStdString();
}

TEST(ChatRtf, NonAsciiAndControlsAsUnicodeEscapes) {
  std::unique_ptr<QTextDocument> document(chatDocument({"\xc3\xa4\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80", "a\001b"}));
  const QByteArray rtf = irc::chatRtf(*document);
  // ä and € have Windows-1252 bytes, 中 and the emoji's surrogates do not;
  // a control character came to the view as its visible mark (U+2401).
  EXPECT_TRUE(rtf.contains("\\u228\\'e4\\u8364\\'80\\u20013?\\u-10179?\\u-8704?")) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("a\\u9217?b")) << rtf.toStdString();
}

TEST(ChatRtf, FormatsOfTheView) {
  std::unique_ptr<QTextDocument> document(chatDocument({"*** \0034,1red\002bold"}));
  const QByteArray rtf = irc::chatRtf(*document);
  // Black, navy, red, then the black background reuses black's entry.
  EXPECT_TRUE(rtf.contains("{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;}"))
      << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("{\\cf2 *** }{\\cf3\\highlight1 red}{\\cf3\\highlight1\\b bold}")) << rtf.toStdString();
}

TEST(ChatRtf, ARealReaderReadsTheViewsText) {
  QTemporaryDir dir;
  std::unique_ptr<QTextDocument> document(
      chatDocument({"*** Verbindung", "}{\\rtf1\\par", "\002b\xc3\xb6se\x02 > \xc3\xa4 \0034,1r\xc3\xbct",
                    "\xe4\xf6\xfc in 1252 {x}"}));
  const QString path = dir.filePath(QStringLiteral("chat.rtf"));
  QString error;
  ASSERT_TRUE(irc::saveChatRtf(*document, path, &error)) << error;
  EXPECT_EQ(readBack(path), document->toPlainText());
}

TEST(ChatRtf, ReplacesAnExistingFileAndKeepsItWhenTheWriteFails) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chat.rtf"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  std::unique_ptr<QTextDocument> document(chatDocument({"new"}));
  QString error;
  ASSERT_TRUE(irc::saveChatRtf(*document, path, &error)) << error;
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll().startsWith("{\\rtf1"));
  old.close();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chat.rtf")});

  // A folder that cannot take the temporary file: the old file stays.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  const bool writable = QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
  if (!writable) {
    EXPECT_FALSE(irc::saveChatRtf(*document, path, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(irc::saveChatRtf(*document, dir.filePath(QStringLiteral("missing/chat.rtf")), &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll().startsWith("{\\rtf1"));
}

TEST(ChatRtf, FileNameGetsRtfUnlessItHasIt) {
  EXPECT_EQ(irc::rtfFileName(QStringLiteral("/t/log")), QStringLiteral("/t/log.rtf"));
  EXPECT_EQ(irc::rtfFileName(QStringLiteral("/t/log.RTF")), QStringLiteral("/t/log.RTF"));
  EXPECT_EQ(irc::rtfFileName(QStringLiteral("/t/log.txt")), QStringLiteral("/t/log.txt.rtf"));
}

}  // namespace
