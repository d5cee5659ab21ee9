#include "terminal/TermGlyphCoverage.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <vector>

namespace vorlix {

namespace {

constexpr char kSample[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The glyphs of kSample that `face` has.
std::vector<quint32> SampleGlyphs(const QRawFont& face) {
  const QString text = QString::fromLatin1(kSample);
  int count = static_cast<int>(text.size());
  std::vector<quint32> glyphs(static_cast<std::size_t>(count));
  face.glyphIndexesForChars(text.constData(), count, glyphs.data(), &count);
  glyphs.resize(static_cast<std::size_t>(count));
  std::erase(glyphs, 0u);  // not in the font
  return glyphs;
}

// The darkest pixel's coverage in `area` of a black-on-white image.
double DarkestCoverage(const QImage& image, const QRect& area) {
  int lightest = 255;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      lightest = std::min(lightest, std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}));
    }
  }
  return (255 - lightest) / 255.0;
}

// Each glyph's coverage: the glyphs stand in the middle one of three cells
// of their own (so an overhang cannot reach a neighbour's), at whole
// cells as the painter places them, in a band a cell high above and below
// the row, so nothing of them is cut off.
std::vector<double> Coverages(const QRawFont& face, QSize cell, int ascent, double ratio) {
  const std::vector<quint32> glyphs = SampleGlyphs(face);
  if (glyphs.empty()) return {};
  const int count = static_cast<int>(glyphs.size());
  std::vector<QPointF> positions;
  for (int i = 0; i < count; ++i) positions.emplace_back((3 * i + 1) * cell.width(), 0);
  QImage image(QSize(3 * cell.width() * count, 3 * cell.height()) * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  QGlyphRun run;
  run.setRawFont(face);
  run.setRawData(glyphs.data(), positions.data(), count);
  painter.setPen(Qt::black);
  painter.drawGlyphRun(QPointF(0, cell.height() + ascent), run);
  painter.end();
  std::vector<double> coverages;
  const int width = image.width() / count;
  for (int i = 0; i < count; ++i) {
    const double c = DarkestCoverage(image, QRect(i * width, 0, width, image.height()));
    if (c > 0) coverages.push_back(c);  // a glyph without ink says nothing
  }
  return coverages;
}

}  // namespace

double GlyphCoverage(std::span<const QRawFont> faces, QSize cell, int ascent,
                     double devicePixelRatio) {
  double lowest = 1.0;
  for (const QRawFont& face : faces) {
    std::vector<double> coverages = Coverages(face, cell, ascent, devicePixelRatio);
    if (coverages.empty()) continue;
    const auto median = coverages.begin() + static_cast<std::ptrdiff_t>((coverages.size() - 1) / 2);
    std::nth_element(coverages.begin(), median, coverages.end());
    lowest = std::min(lowest, *median);
  }
  return lowest;
}

}  // namespace vorlix
