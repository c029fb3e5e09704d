#include "StreamTags.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

// Blanks and control characters, as trimmed from both ends of a pair.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool isBlankOnly(const QByteArray& text) { return std::all_of(text.begin(), text.end(), isBlank); }

}  // namespace

QByteArray joinTagList(const char* list) {
  if (!list) return {};
  QByteArray text;
  // A NUL in first place is the empty string that ends the list; reading
  // the byte after it would leave the list.
  for (const char* p = list;; ++p) {
    if (*p) {
      text += *p;
      continue;
    }
    text += ';';
    if (p == list || p[1] == '\0') break;
  }
  return text;
}

void parseTags(QByteArray text, TagKeys& keys, char separator, bool clearFirst, char terminator) {
  // Drop leading entries without a separator, such as a status line.
  for (;;) {
    const qsizetype sep = text.indexOf(separator);
    const qsizetype term = text.indexOf(terminator);
    if (sep < 0 || term < 0 || term > sep) break;
    text.remove(0, term + 1);
  }
  if (clearFirst) keys.clear();
  while (text.contains(terminator)) {
    TagKey key;
    const qsizetype sep = text.indexOf(separator);
    if (sep >= 0) {
      key.name = text.left(sep);
      text.remove(0, sep + 1);
    }
    const qsizetype term = text.indexOf(terminator);
    if (term >= 0) {
      key.value = text.left(term);
      text.remove(0, term + 1);
    }
    if (key.value.size() > 1 && key.value.startsWith('\'') && key.value.endsWith('\''))
      key.value = key.value.mid(1, key.value.size() - 2);
    if (!isBlankOnly(key.name) && !isBlankOnly(key.value)) keys.append(key);
  }
}

TagKey findTag(const QByteArray& name, const TagKeys& keys) {
  for (const TagKey& key : keys)
    if (key.name.compare(name, Qt::CaseInsensitive) == 0) return key;
  return {};
}

QByteArray formatElapsed(TagSource& source) {
  const uint32_t position = source.bytesRead();
  // The stream's byte count taken as decoded sample data, times ten: the
  // way this player has always counted its play time.
  double scaled = std::nearbyint(source.bytesToSeconds(position) * 10.0);
  // A failed conversion (negative, or not a number when the stream's format
  // is unknown) shows no time rather than a garbled one.
  if (!(scaled >= 0 && scaled < 1e15)) scaled = 0;
  const auto total = static_cast<long long>(scaled);
  return QString::asprintf("%.2lld:%.2lld:%.2lld", total / 3600, total % 3600 / 60, total % 3600 % 60).toLatin1();
}

QByteArray shortUrl(const QByteArray& url) {
  QByteArray text = url.startsWith("http://") ? url.mid(7) : url;
  if (text.endsWith('/')) text.chop(1);
  return text;
}

QByteArray StreamTagPoll::creditText() const { return "[ " + playerName + " ] powered & coded by www.davozazu.de"; }

TagTick StreamTagPoll::tick(TagSource& source, int visuMode) {
  QByteArray headers = joinTagList(source.icyTags());
  const bool audiocast = headers.isEmpty();
  if (audiocast) headers = joinTagList(source.httpTags());
  const char* metaText = source.metaTags();
  std::optional<QByteArray> meta;
  if (metaText) meta = QByteArray(metaText);
  // The tags change seldom (the title every few minutes): they are taken
  // apart again only when what the stream sent differs.
  if (!parsedOnce_ || audiocast != isAudiocast || headers != rawTagText || meta != parsedMeta_) {
    rawTagText = headers;
    isAudiocast = audiocast;
    parseTags(rawTagText, tagList, ':', true, ';');
    if (meta) parseTags(*meta + ';', tagList, '=', false, ';');
    parsedMeta_ = std::move(meta);
    parsedOnce_ = true;
    tagDump.clear();
    for (const TagKey& key : tagList) tagDump += key.name + " = " + key.value + "\r\n";
  }

  TagTick tick;
  const int state = source.isActive();
  if (state == 0) {
    infoText = creditText();
    tick.status = "bereit";
    tick.progress = shortUrl(homepage);
    return tick;
  }
  const auto value = [this](const char* name) { return findTag(name, tagList).value; };
  if (isAudiocast) {
    infoText = value("x-audiocast-name") + " * " + value("x-audiocast-description") + " * " +
               value("x-audiocast-genre");
    bitrateText = value("x-audiocast-bitrate") + " kbps";
  } else {
    infoText = value("icy-name") + " * " + value("icy-genre") + " * " + value("StreamTitle");
    bitrateText = value("icy-br") + " kbps";
  }
  if (visuMode >= 0) bitrateText += " - (Visu #" + QByteArray::number(visuMode + 1) + ")";
  tick.playing = true;
  // A paused stream is silent: the word set by Pause stands.
  tick.status = state == kChannelPaused ? "pausiert" : "abspielen";
  tick.progress = bitrateText;
  tick.elapsed = formatElapsed(source);
  return tick;
}
