// main() of the benchmark programs that bring none of their own: a Qt
// application (offscreen unless the run chose a platform) with a scratch
// program folder, so that no benchmark touches the user's settings, then
// the benchmarks.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("DAVOZAZU_HOME", QFile::encodeName(home.path()));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
