// Reading large INI files through the program's own classes: a skin layout
// and a link file with thousands of sections, at doubling sizes. The time
// per byte should stay flat (see the fitted complexity after each group).
#include "Config.h"
#include "IniFile.h"
#include "Skin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A third-party layout: the real controls followed by `sections` sections
// that name no control.
QByteArray skinLayout(qsizetype sections) {
  QByteArray bytes = "[p_info]\r\npos_x=102\r\npos_y=7\r\nwidth=183\r\nheight=17\r\nfont_color=65280\r\n\r\n"
                     "[l_time]\r\npos_x=10\r\npos_y=6\r\nwidth=90\r\nheight=23\r\nfont_name=Verdana\r\n"
                     "font_size=14\r\nfont_color=50420\r\nfont_style=b--\r\n\r\n";
  for (qsizetype i = 0; i < sections; ++i)
    bytes += "[c_" + QByteArray::number(i) + "]\r\npos_x=" + QByteArray::number(i % 300) +
             "\r\npos_y=" + QByteArray::number(i % 110) + "\r\n";
  return bytes;
}

// A downloaded link file: [Stream] and `links` link sections.
QByteArray linkFile(qsizetype links) {
  QByteArray bytes = "[Stream]\r\nDSL=http://stream.example.org:8008/\r\nModem=http://stream.example.org:8010/\r\n";
  for (qsizetype i = 0; i < links; ++i)
    bytes += "[Nachricht " + QByteArray::number(i) + "]\r\nurl=http://www.example.org/news/" + QByteArray::number(i) +
             ".html\r\n";
  return bytes;
}

void doublingSizes(benchmark::internal::Benchmark* bench) {
  for (int sections = 2500; sections <= 20000; sections *= 2) bench->Arg(sections);
}

void finish(benchmark::State& state, qint64 fileSize) {
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.counters["file_KiB"] = double(fileSize) / 1024;
}

// Every key of every section, one call per key, through one object.
void iniFileEveryKeyOfASkinLayout(benchmark::State& state) {
  QTemporaryDir dir;
  const QByteArray bytes = skinLayout(state.range(0));
  put(dir.filePath("kvskin.ini"), bytes);
  for (auto _ : state) {
    const IniFile ini(dir.filePath("kvskin.ini"));
    int sum = 0;
    for (const QByteArray& section : ini.sectionNames())
      for (const char* key : {"pos_x", "pos_y", "width", "height"}) sum += ini.readInteger(section, key, 0);
    benchmark::DoNotOptimize(sum);
  }
  finish(state, bytes.size());
}
BENCHMARK(iniFileEveryKeyOfASkinLayout)->Apply(doublingSizes)->Unit(benchmark::kMillisecond)->Complexity();

// The skin loader with a picture of the standard size and a large layout.
void loadSkinLargeLayout(benchmark::State& state) {
  QTemporaryDir skins;
  QDir(skins.path()).mkdir("gross");
  QImage picture(300, 110, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  if (!picture.save(skins.filePath("gross/kvskin.bmp"), "BMP")) qFatal("cannot write the skin picture");
  const QByteArray bytes = skinLayout(state.range(0));
  put(skins.filePath("gross/kvskin.ini"), bytes);
  SkinFace face;
  face.controls = {{"p_info", {102, 7, 183, 17}, {}},
                   {"l_time", {10, 6, 90, 23}, SkinFont{QFont("Verdana"), Qt::yellow}}};
  for (auto _ : state) {
    const SkinLoadResult result = loadSkin(face, skins.path(), "gross");
    if (!result.layoutRead) state.SkipWithError("the layout was not read");
  }
  finish(state, bytes.size());
}
BENCHMARK(loadSkinLargeLayout)->Apply(doublingSizes)->Unit(benchmark::kMillisecond)->Complexity();

void kvUrlsLinks(benchmark::State& state) {
  QTemporaryDir folder;
  const QByteArray bytes = linkFile(state.range(0));
  put(folder.filePath("kvurls.ini"), bytes);
  for (auto _ : state) {
    const StationUrls urls(folder.path());
    const QList<LinkSection> links = urls.links();
    if (links.size() != state.range(0) || urls.dsl().isEmpty()) state.SkipWithError("wrong links");
  }
  finish(state, bytes.size());
}
BENCHMARK(kvUrlsLinks)->Apply(doublingSizes)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
