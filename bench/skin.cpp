// The cost of a skin change (picture, layout, shape) and of building the
// window shape alone, for the shipped 300 x 110 skin.
#include "Skin.h"
#include "DesignLayout.h"
#include "WindowShape.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The build copies the shipped skins beside the programs.
QString shippedSkins() { return QCoreApplication::applicationDirPath() + "/skins"; }
constexpr const char* kNoSkins = "no shipped skins beside the program (build the assets target)";

void buildWindowRegionStandard(benchmark::State& state) {
  const QImage picture(shippedSkins() + "/standard/kvskin.bmp");
  if (picture.isNull()) return state.SkipWithError(kNoSkins);
  for (auto _ : state) {
    QImage copy = picture;
    benchmark::DoNotOptimize(buildWindowRegion(copy));
  }
}
BENCHMARK(buildWindowRegionStandard)->Unit(benchmark::kMicrosecond);

void loadSkinStandard(benchmark::State& state) {
  SkinFace face;
  face.controls = designSkinControls();
  if (!loadSkin(face, shippedSkins(), "standard").pictureLoaded) return state.SkipWithError(kNoSkins);
  for (auto _ : state) benchmark::DoNotOptimize(loadSkin(face, shippedSkins(), "standard"));
}
BENCHMARK(loadSkinStandard)->Unit(benchmark::kMicrosecond);

}  // namespace
