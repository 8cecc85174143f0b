/*
 * Compares two pictures pixel by pixel. Both are first brought to one 32-bit format; unequal sizes
 * or a null reference end the work at once, and otherwise the largest channel difference of each
 * pixel is held against the tolerance, counted and painted into the marks picture.
 */
#include "screencompare.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>

namespace r206::screens {

Comparison compare(const QImage& referenceIn, const QImage& actualIn, const Tolerance& tolerance)
{
    Comparison result;
    const QImage reference = referenceIn.convertToFormat(QImage::Format_ARGB32);
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    // Two null pictures have equal sizes, so the null check keeps them from passing as a match.
    result.sameSize = !reference.isNull() && reference.size() == actual.size();
    if (!result.sameSize)
        return result;
    result.pixels = qsizetype(reference.width()) * reference.height();
    result.marks = QImage(reference.size(), QImage::Format_ARGB32);
    for (int y = 0; y < reference.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        auto* m = reinterpret_cast<QRgb*>(result.marks.scanLine(y));
        for (int x = 0; x < reference.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            result.largest = std::max(result.largest, d);
            if (d > tolerance.channel) {
                ++result.differing;
                m[x] = qRgb(255, 0, 0);
            } else {
                // Lifts grey 0..255 to 191..254 (black gives 191, white 191 + 63), so the red
                // stands out.
                const int g = 191 + qGray(a[x]) / 4;
                m[x] = qRgb(g, g, g);
            }
        }
    }
    return result;
}

} // namespace r206::screens
