/*
 * Turns playlist text into stream addresses: readPlaylist refuses binary, empty and segment-list
 * texts, splits the rest into trimmed non-empty lines, reads them with the PLS or M3U reader
 * chosen by the first line, and keeps only entries that resolve to an absolute http or https
 * address. The other two functions judge a playlist by address or Content-Type alone.
 */
#include "Playlist.h"

#include <QMap>
#include <QUrl>

namespace {

// Tags that only segment playlists carry.
const char* const kSegmentTags[] = {"#EXT-X-TARGETDURATION", "#EXT-X-STREAM-INF", "#EXT-X-MEDIA-SEQUENCE"};

// Taken by value, so replace() and remove() change a copy; mixed line ends leave empty pieces that
// are dropped: "a\r\nb" becomes "a\n\nb", then the lines a and b.
QList<QByteArray> lines(QByteArray text) {
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  QList<QByteArray> result;
  for (const QByteArray& line : text.replace('\r', '\n').split('\n'))
    if (const QByteArray trimmed = line.trimmed(); !trimmed.isEmpty()) result.append(trimmed);
  return result;
}

// The entry as an absolute http or https address; empty when it is none.
QByteArray streamAddress(const QByteArray& entry, const QUrl& base) {
  // Strict: a line of a web page or a file path is no address.
  const QUrl relative = QUrl::fromEncoded(entry, QUrl::StrictMode);
  if (!relative.isValid()) return {};
  const QUrl url = base.resolved(relative);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
    return {};
  return url.toEncoded();
}

// PLS: the File<n> keys in the order of n; other keys are titles and
// lengths.
QList<QByteArray> plsEntries(const QList<QByteArray>& text) {
  QMap<int, QByteArray> files;
  for (const QByteArray& line : text) {
    const qsizetype equals = line.indexOf('=');
    // Matched case-insensitively; "File=x" fails toInt and is skipped, a repeated number keeps its
    // first value, and QMap's key order puts File2 before File10.
    if (equals < 0 || !line.left(4).toLower().startsWith("file")) continue;
    bool numbered = false;
    const int number = line.mid(4, equals - 4).trimmed().toInt(&numbered);
    if (numbered && !files.contains(number)) files.insert(number, line.mid(equals + 1).trimmed());
  }
  return files.values();
}

QList<QByteArray> m3uEntries(const QList<QByteArray>& text) {
  QList<QByteArray> entries;
  for (const QByteArray& line : text)
    if (!line.startsWith('#')) entries.append(line);
  return entries;
}

}  // namespace

bool isPlaylistUrl(const QByteArray& url) {
  const QString path = QUrl::fromEncoded(url).path().toLower();
  return path.endsWith(QLatin1String(".pls")) || path.endsWith(QLatin1String(".m3u")) ||
         path.endsWith(QLatin1String(".m3u8"));
}

bool isPlaylistContentType(const QByteArray& contentType) {
  // "Audio/X-MpegURL; charset=utf-8" becomes "audio/x-mpegurl".
  const QByteArray type = contentType.split(';').first().trimmed().toLower();
  return type == "audio/x-scpls" || type == "audio/x-mpegurl" || type == "audio/mpegurl";
}

PlaylistEntries readPlaylist(const QByteArray& text, const QByteArray& baseUrl) {
  if (text.contains('\0')) return {{}, QStringLiteral("Die Wiedergabeliste ist keine Textdatei.")};
  const QList<QByteArray> content = lines(text);
  if (content.isEmpty()) return {{}, QStringLiteral("Die Wiedergabeliste ist leer.")};
  // Every line is checked, uppercased, before the format is known, so a segment list is refused
  // even under a [playlist] header.
  for (const QByteArray& line : content)
    for (const char* tag : kSegmentTags)
      if (line.toUpper().startsWith(tag))
        return {{},
                QStringLiteral("Die Wiedergabeliste teilt einen Stream in Stücke (%1); solche Listen werden "
                               "nicht unterstützt.")
                    .arg(QLatin1String(tag))};

  // Without a "[playlist]" first line, in any case, the text is read as M3U.
  const bool pls = content.first().toLower() == "[playlist]";
  const QList<QByteArray> entries = pls ? plsEntries(content) : m3uEntries(content);
  const QUrl base = QUrl::fromEncoded(baseUrl);
  PlaylistEntries result;
  for (const QByteArray& entry : entries)
    if (const QByteArray address = streamAddress(entry, base); !address.isEmpty()) result.urls.append(address);
  // Entries that are no address are dropped silently; the error is set only when none is left.
  if (result.urls.isEmpty()) result.error = QStringLiteral("Die Wiedergabeliste nennt keine Stream-Adresse.");
  return result;
}
