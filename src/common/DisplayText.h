// Text from files, streams and servers stays bytes; it becomes text only to
// be shown: UTF-8 when the bytes are valid UTF-8, else Windows-1252, without
// the characters that change the writing direction of what follows them.
#pragma once

#include <QByteArray>
#include <QString>

QString displayText(const QByteArray& bytes);
