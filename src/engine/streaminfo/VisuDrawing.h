// The spectrum box p_spec: seven drawing modes of the stream's FFT, drawn
// into the box's frame image, which every frame overwrites completely. Each
// drawing returns the bounding box of the pixels it changed (empty when the
// frame stayed the same), so the box is shown again only where needed.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <array>

// 2048 floats as the audio library fills them for its 2048-sample FFT; the
// lowest 1024 are magnitudes.
using SpectrumData = std::array<float, 2048>;

constexpr int kVisuOff = -1;
constexpr int kVisuModes = 7;  // 0 .. 6

namespace spectrum_colors {
constexpr QRgb kYellow = 0xffffff00;
constexpr QRgb kCream = 0xfffffbf0;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kPeak = 0xffa6caf0;
constexpr QRgb kSeparator = 0xff808080;
}  // namespace spectrum_colors

// Mode 0: per column a yellow line rising from the bottom, 4 * H * v long;
// black above it, or all black once the channel has stopped.
QRect drawSpectrumLines(QImage& box, const SpectrumData& fft, bool channelActive);

// Mode 6: per column a cream line hanging from the top, 2 * H * v long.
QRect drawSpectrumCurtain(QImage& box, const SpectrumData& fft, bool channelActive);

// Modes 1 to 5: bars of 3 pixels and a grey separator, 140 bins spread over
// them; striped in modes 1, 2 and 5, peak marks shown in 2, 4 and 5, marks
// falling slowly in 1 to 4 and rising slowly in 5. peakLevels holds one row
// per bar (box width div 4 + 1) and moves with every frame.
QRect drawSpectrumBars(QImage& box, const SpectrumData& fft, int visuMode, QList<float>& peakLevels);

// One frame of visuMode; -1 and unknown modes draw nothing.
QRect drawSpectrum(QImage& box, const SpectrumData& fft, int visuMode, bool channelActive, QList<float>& peakLevels);

// The mode after a double click: -1, 0, 1, ... 6, -1; a mode outside that
// range (from a hand-edited file) switches off.
int nextVisuMode(int visuMode);
