// The skin loader: any kvskin.ini and kvskin.bmp give a window within its
// limits (picture, control places, scroller background, peak array), or
// keep what it had with the reason.
//
// Input: the bytes of kvskin.ini up to the first NUL byte, then the bytes of
// kvskin.bmp.
#include <QDir>
#include <QFile>
#include <cstdint>

#include "DesignLayout.h"
#include "FuzzSupport.h"
#include "Skin.h"

namespace {

SkinFace designFace() {
  SkinFace face;
  face.picture = QImage(kDesignClientSize, QImage::Format_RGB32);
  face.picture.fill(Qt::darkGray);
  for (const DesignControl& c : designLayout())
    face.controls.append({c.name, c.geometry, c.label ? std::optional(c.label->skinFont()) : std::nullopt});
  return face;
}

void writeFile(const QString& path, QByteArrayView bytes) {
  QFile file(path);
  FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_CHECK(file.write(bytes.data(), bytes.size()) == bytes.size());
}

}  // namespace

FUZZ_WITH_QT_APP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype split = input.indexOf('\0');
  const QString skins = fuzz::scratchFolder() + QStringLiteral("/skins");
  QDir().mkpath(skins + QStringLiteral("/fuzz"));
  writeFile(skins + QStringLiteral("/fuzz/kvskin.ini"), split < 0 ? input : input.first(split));
  writeFile(skins + QStringLiteral("/fuzz/kvskin.bmp"), split < 0 ? QByteArrayView() : input.sliced(split + 1));

  SkinFace face = designFace();
  const SkinLoadResult result = loadSkin(face, skins, QStringLiteral("fuzz"));
  if (!result.pictureLoaded) FUZZ_CHECK(!result.problems.isEmpty() && face.clientSize() == kDesignClientSize);

  const QSize client = face.clientSize();
  FUZZ_CHECK(client.width() > 0 && client.height() > 0);
  FUZZ_CHECK(client.width() <= kMaxSkinSide && client.height() <= kMaxSkinSide);
  // A control the layout placed lies within one window size of the picture;
  // the others keep their places.
  for (const SkinControl& c : face.controls) {
    const QRect& g = c.geometry;
    if (g == designControl(c.name.toStdString()).geometry) continue;
    FUZZ_CHECK(g.width() >= 0 && g.width() <= client.width() && g.height() >= 0 && g.height() <= client.height());
    FUZZ_CHECK(qAbs(g.x()) <= client.width() && qAbs(g.y()) <= client.height());
    if (c.font) FUZZ_CHECK(c.font->font.pointSize() <= 144);
  }
  FUZZ_CHECK(face.scrollBackground.size() == face.control("p_info")->geometry.size() ||
             face.control("p_info")->geometry.isEmpty());
  FUZZ_CHECK(face.peakLevels.size() == face.control("p_spec")->geometry.width() / 4 + 1);
  return 0;
}
