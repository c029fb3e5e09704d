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
