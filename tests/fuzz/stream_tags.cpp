// The stream's tags and the texts of one tick: any header lines and title
// metadata give pairs without their separators and the info, bitrate,
// status and time texts in their forms.
//
// Input: one byte (bits 0-1: the channel state, bits 2-4: the visualisation
// number, 7 = off), four bytes of the float that converts bytes to seconds,
// then text lines: the ICY header lines, an empty line, the HTTP header
// lines, an empty line, the metadata (absent lists when the parts are
// missing or empty).
#include <QList>
#include <QRegularExpression>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "StreamTags.h"

namespace {

// The lists as the audio library hands them out: NUL-terminated strings
// ended by an empty one.
std::string headerList(const QList<QByteArray>& lines) {
  std::string list;
  for (const QByteArray& line : lines) list += line.toStdString() + '\0';
  return list + '\0';
}

class FuzzTags : public TagSource {
 public:
  std::optional<std::string> icy, http, meta;
  int state = 0;
  float secondsPerByte = 0;
  const char* icyTags() override { return icy ? icy->c_str() : nullptr; }
  const char* httpTags() override { return http ? http->c_str() : nullptr; }
  const char* metaTags() override { return meta ? meta->c_str() : nullptr; }
  int isActive() override { return state; }
  uint32_t bytesRead() override { return 123456; }
  float bytesToSeconds(uint64_t bytes) override { return float(bytes) * secondsPerByte; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  FuzzTags source;
  source.state = data[0] & 3;
  const int visuMode = (data[0] >> 2 & 7) == 7 ? -1 : data[0] >> 2 & 7;
  std::memcpy(&source.secondsPerByte, data + 1, 4);

  const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5)).split('\n');
  const qsizetype firstBlank = lines.indexOf(QByteArray());
  const qsizetype secondBlank = firstBlank < 0 ? -1 : lines.indexOf(QByteArray(), firstBlank + 1);
  // A part without lines is a list the stream does not have.
  const auto list = [&](qsizetype from, qsizetype to) {
    const QList<QByteArray> part = lines.mid(from, to < 0 ? -1 : to - from);
    return part.isEmpty() ? std::nullopt : std::optional(headerList(part));
  };
  source.icy = list(0, firstBlank);
  if (firstBlank >= 0) source.http = list(firstBlank + 1, secondBlank);
  if (secondBlank >= 0) source.meta = lines.mid(secondBlank + 1).join('\n').toStdString();

  StreamTagPoll poll;
  poll.playerName = "Radio";
  poll.homepage = "http://radio.example/";
  const TagTick tick = poll.tick(source, visuMode);

  for (const TagKey& key : poll.tagList) {
    FUZZ_CHECK(!key.value.contains(';'));
    FUZZ_CHECK(poll.tagDump.contains(key.name + " = " + key.value + "\r\n"));
  }
  if (source.state == 0) {
    FUZZ_CHECK(tick.status == "bereit" && !tick.playing && tick.progress == "radio.example");
    return 0;
  }
  FUZZ_CHECK(tick.status == (source.state == kChannelPaused ? "pausiert" : "abspielen"));
  FUZZ_CHECK(tick.progress == poll.bitrateText && poll.bitrateText.contains(" kbps"));
  static const QRegularExpression time(QStringLiteral("^\\d{2,}:\\d\\d:\\d\\d$"));
  FUZZ_CHECK(time.match(QString::fromLatin1(tick.elapsed)).hasMatch());
  FUZZ_CHECK(poll.infoText.count(" * ") >= 2);
  return 0;
}
