#pragma once
// Comparing a window's picture with its reference: same size, and every pixel within a small
// difference per colour channel except a few (the edges antialiasing may shift).

#include <QImage>
#include <QString>

namespace r206::screens {

struct Tolerance {
    int channel = 24;       ///< largest difference of one channel that still counts as equal
    qsizetype outliers = 4; ///< pixels that may differ by more (a glyph edge placed a bit apart)
};

struct Comparison {
    bool sameSize = false;
    qsizetype differing = 0; ///< pixels past the channel tolerance
    qsizetype pixels = 0;
    int largest = 0; ///< largest channel difference seen
    QImage marks;    ///< the differing pixels in red over a faded copy of the reference

    bool within(const Tolerance& tolerance) const { return sameSize && differing <= tolerance.outliers; }
};

Comparison compare(const QImage& reference, const QImage& actual, const Tolerance& tolerance = {});

} // namespace r206::screens
