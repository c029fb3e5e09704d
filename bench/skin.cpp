// The cost of a skin change (picture, layout, shape) and of building the
// window shape alone, for the shipped 300 x 110 skin.
#include "DesignLayout.h"
#include "WindowShape.h"
#include "Skin.h"

#include <QCoreApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The build copies the shipped skins beside the programs.
QString shippedSkins() { return QCoreApplication::applicationDirPath() + "/skins"; }
constexpr const char* kNoSkins = "no shipped skins beside the program (build the assets target)";

void BuildWindowRegion_Standard(benchmark::State& state) {
  const QImage picture(shippedSkins() + "/standard/kvskin.bmp");
  if (picture.isNull()) return state.SkipWithError(kNoSkins);
  for (auto _ : state) {
    QImage copy = picture;
    benchmark::DoNotOptimize(BuildWindowRegion(copy));
  }
}
BENCHMARK(BuildWindowRegion_Standard)->Unit(benchmark::kMicrosecond);

void LoadSkin_Standard(benchmark::State& state) {
  SkinFace face;
  face.controls = designSkinControls();
  if (!LoadSkin(face, shippedSkins(), "standard").pictureLoaded)
    return state.SkipWithError(kNoSkins);
  for (auto _ : state) benchmark::DoNotOptimize(LoadSkin(face, shippedSkins(), "standard"));
}
BENCHMARK(LoadSkin_Standard)->Unit(benchmark::kMicrosecond);

}  // namespace
