#include "TestAudio.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace {

struct Encoding {
  QStringList options;
  const char* extension;
  const char* contentType;
};

const std::map<std::string, Encoding>& encodings() {
  static const std::map<std::string, Encoding> table{
      {"mp3",
       {{"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0",
         "-id3v2_version", "0", "-f", "mp3"},
        "mp3",
        "audio/mpeg"}},
      {"mp3-22k-mono",
       {{"-ac", "1", "-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0", "-id3v2_version", "0",
         "-f", "mp3"},
        "mp3",
        "audio/mpeg"}},
      {"aac",
       {{"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "44100", "-c:a", "aac", "-b:a", "96k", "-f", "adts"},
        "aac",
        "audio/aac"}},
      {"vorbis",
       {{"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "44100", "-c:a", "libvorbis", "-q:a", "4", "-f", "ogg"},
        "ogg",
        "application/ogg"}},
      {"opus",
       {{"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "48000", "-c:a", "libopus", "-b:a", "96k", "-f", "ogg"},
        "opus",
        "audio/ogg"}},
      {"flac", {{"-af", "pan=stereo|c0=c0|c1=c0", "-ar", "44100", "-c:a", "flac", "-f", "flac"}, "flac", "audio/flac"}},
      // The source's own two channels.
      {"flac-stereo", {{"-ar", "44100", "-sample_fmt", "s16", "-c:a", "flac", "-f", "flac"}, "flac", "audio/flac"}},
      // 5.1 with the tone on the centre speaker alone.
      {"vorbis-5.1",
       {{"-af", "pan=5.1|FC=c0", "-ar", "44100", "-c:a", "libvorbis", "-q:a", "4", "-f", "ogg"},
        "ogg",
        "application/ogg"}},
      {"flac-5.1", {{"-af", "pan=5.1|FC=c0", "-ar", "44100", "-c:a", "flac", "-f", "flac"}, "flac", "audio/flac"}},
  };
  return table;
}

}  // namespace

std::string contentTypeOf(const std::string& format) { return encodings().at(format).contentType; }

namespace {

// What the ffmpeg tool makes of the lavfi source in format; once per process.
std::string encode(const std::string& format, const QString& source) {
  static QTemporaryDir folder;
  static std::mutex mutex;
  static std::map<std::string, std::string> cache;
  std::lock_guard lock(mutex);
  std::string key = format + "/" + source.toStdString();
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  const Encoding& encoding = encodings().at(format);
  QString file = folder.filePath(QString("audio%1.%2").arg(cache.size()).arg(encoding.extension));
  QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source};
  arguments << encoding.options << file;
  if (QProcess::execute("ffmpeg", arguments) != 0) return {};
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = input.readAll();
  return cache[key] = std::string(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

std::string encodeTone(const std::string& format, double frequency, double seconds) {
  return encode(format, QString("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds));
}

std::string encodeNoise(const std::string& format, double seconds) {
  return encode(format, QString("anoisesrc=d=%1:r=44100:a=1:seed=1[a];anoisesrc=d=%1:r=44100:a=1:seed=2[b];"
                                "[a][b]amerge[out0]")
                            .arg(seconds));
}

double referenceRms(const std::string& format, double frequency, double seconds) {
  std::string encoded = encodeTone(format, frequency, seconds);
  QTemporaryDir folder;
  QString file = folder.filePath("tone");
  QFile out(file);
  if (encoded.empty() || !out.open(QIODevice::WriteOnly)) return 0;
  out.write(encoded.data(), qint64(encoded.size()));
  out.close();
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", file, "-map_channel", "0.0.0", "-f", "s16le",
                          "-ar", "44100", "-"});
  ffmpeg.waitForFinished(60000);
  QByteArray pcm = ffmpeg.readAllStandardOutput();
  std::vector<int16_t> samples(size_t(pcm.size()) / 2);
  std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
  return measureTone(samples, 44100, samples.size() / 4).rms;
}

uint16_t freeLoopbackPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

uint64_t DiskOutput::size() const {
  std::ifstream file(path_, std::ios::binary | std::ios::ate);
  return file ? uint64_t(file.tellg()) : 0;
}

std::vector<int16_t> DiskOutput::leftChannel(uint64_t from, int channels) const {
  std::ifstream file(path_, std::ios::binary);
  file.seekg(std::streamoff(from));
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  size_t frameBytes = sizeof(int16_t) * size_t(channels);
  std::vector<int16_t> left(bytes.size() / frameBytes);
  for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], &bytes[i * frameBytes], sizeof(int16_t));
  return left;
}

ToneMeasure measureTone(const std::vector<int16_t>& samples, int rate, size_t trim) {
  size_t first = 0, last = samples.size();
  while (first < last && samples[first] == 0) ++first;
  while (last > first && samples[last - 1] == 0) --last;
  ToneMeasure measure;
  if (last - first <= 2 * trim) return measure;
  first += trim;
  last -= trim;
  double sum = 0;
  size_t crossings = 0;
  bool positive = samples[first] >= 0;
  for (size_t i = first; i < last; ++i) {
    sum += double(samples[i]) * samples[i];
    // a little hysteresis against noise around zero
    if (positive && samples[i] < -64) {
      positive = false;
      ++crossings;
    } else if (!positive && samples[i] > 64) {
      positive = true;
      ++crossings;
    }
  }
  measure.samples = last - first;
  measure.rms = std::sqrt(sum / double(measure.samples));
  measure.frequency = crossings / 2.0 / (double(measure.samples) / rate);
  return measure;
}

std::vector<double> windowRms(const std::vector<int16_t>& samples, size_t window) {
  std::vector<double> result;
  for (size_t start = 0; start + window <= samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) sum += double(samples[i]) * samples[i];
    result.push_back(std::sqrt(sum / double(window)));
  }
  return result;
}
