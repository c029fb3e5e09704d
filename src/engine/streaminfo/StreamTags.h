// The stream tag poll: reads the current stream's header lists and title
// metadata, parses them into name/value pairs and builds the texts the main
// window shows (info line, bitrate, elapsed time, status word, tag list).
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

struct TagKey {
  QByteArray name;
  QByteArray value;
};
using TagKeys = QList<TagKey>;

// channelIsActive's answer for a paused channel.
constexpr int kChannelPaused = 3;

// What the poll reads of the current stream (the audio library in the
// program; a stream without a handle answers with nothing).
class TagSource {
 public:
  virtual ~TagSource() = default;
  // Header lists: NUL-terminated strings ended by an empty one; the
  // metadata: one NUL-terminated string. nullptr when there is none.
  virtual const char* icyTags() = 0;
  virtual const char* httpTags() = 0;
  virtual const char* metaTags() = 0;
  // As channelIsActive: 0 = stopped, kChannelPaused = paused, any other
  // value = playing or stalled.
  virtual int isActive() = 0;
  virtual uint32_t bytesRead() = 0;
  virtual float bytesToSeconds(uint64_t bytes) = 0;
};

// A list of NUL-terminated strings as one text, each string followed by ";".
// nullptr gives "", the empty list ";".
QByteArray joinTagList(const char* list);
// Splits text into pairs (name before the first separator of an entry,
// value up to the terminator) and appends them to keys.
void parseTags(QByteArray text, TagKeys& keys, char separator, bool clearFirst, char terminator);
// The first pair named name (ASCII case-insensitive); an empty pair when none.
TagKey findTag(const QByteArray& name, const TagKeys& keys);
// Elapsed play time "hh:mm:ss" as the program has always counted it;
// "00:00:00" when the stream cannot convert its bytes to seconds.
QByteArray formatElapsed(TagSource& source);
// url without a leading "http://" and without one trailing "/".
QByteArray shortUrl(const QByteArray& url);

// One tick's captions for the main window.
struct TagTick {
  bool playing = false;
  QByteArray status;    // "bereit", "abspielen" or, while paused, "pausiert"
  QByteArray progress;  // idle: the short homepage; playing: bitrateText
  QByteArray elapsed;   // playing only
};

class StreamTagPoll {
 public:
  // [Radio] player-name and url.
  QByteArray playerName;
  QByteArray homepage;

  TagKeys tagList;
  QByteArray rawTagText;
  bool isAudiocast = false;
  QByteArray infoText;
  QByteArray bitrateText;
  QByteArray tagDump;

  // Reads the stream once and rebuilds the texts; visuMode numbers the
  // visualisation in bitrateText (-1 = off).
  TagTick tick(TagSource& source, int visuMode);

  // The idle info line.
  QByteArray creditText() const;

 private:
  bool parsedOnce_ = false;
  std::optional<QByteArray> parsedMeta_;  // the metadata tagList holds
};
