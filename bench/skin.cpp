// The cost of a skin change (picture, layout, shape) and of building the
// window shape alone, for the shipped 300 x 110 skin.
#include "WindowShape.h"
#include "skin.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The build copies the shipped skins beside the programs.
QString shippedSkins() { return QCoreApplication::applicationDirPath() + "/skins"; }

void BuildWindowRegion_Standard(benchmark::State& state) {
  const QImage picture(shippedSkins() + "/standard/kvskin.bmp");
  for (auto _ : state) {
    QImage copy = picture;
    benchmark::DoNotOptimize(BuildWindowRegion(copy));
  }
}
BENCHMARK(BuildWindowRegion_Standard)->Unit(benchmark::kMicrosecond);

void LoadSkin_Standard(benchmark::State& state) {
  SkinFace face;
  face.controls = {{"p_info", {102, 7, 183, 17}, {}},
                   {"p_spec", {4, 45, 96, 25}, {}},
                   {"l_time", {10, 6, 90, 23}, SkinFont{QFont("Verdana"), Qt::yellow}},
                   {"b_play", {16, 74, 20, 22}, {}}};
  for (auto _ : state) benchmark::DoNotOptimize(LoadSkin(face, shippedSkins(), "standard"));
}
BENCHMARK(LoadSkin_Standard)->Unit(benchmark::kMicrosecond);

}  // namespace
