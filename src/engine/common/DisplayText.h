// Text from files, streams and servers stays bytes; it becomes text only to
// be shown: UTF-8 when the bytes are valid UTF-8, else Windows-1252, without
// the characters that change the writing direction of what follows them.
#pragma once

#include <QByteArray>
#include <QString>

QString displayText(const QByteArray& bytes);

// Text from the network shown, saved or announced as one line (a chat or
// query line, a nick, a stream title, a caption): displayText, with every
// line and paragraph break and every other control character turned into a
// visible mark, so that no sender can start what looks like a line of its
// own or send a terminal its escape sequences. TAB stays, and so do the IRC
// formatting codes bold (2), colour (3), plain (15) and underline (31),
// which the chat turns into formats.
QString displayLine(const QByteArray& bytes);
