// The chat log as an RTF document: the text of every block of a document
// with its text colours, background colours and bold. Text from the network
// cannot change the document's structure: "\", "{", "}" are escaped, and
// control and non-ASCII characters become Unicode escapes with a
// Windows-1252 (else "?") fallback for readers without Unicode.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace irc {

QByteArray chatRtf(const QTextDocument& document);

// The name the chat is saved under: ".rtf" is appended unless the name
// already ends in it (any case).
QString rtfFileName(const QString& chosen);

// Writes the document to path, replacing an existing file only when the
// whole new file was written. False with *error on failure; the old file
// then stays.
bool saveChatRtf(const QTextDocument& document, const QString& path, QString* error);

}  // namespace irc
