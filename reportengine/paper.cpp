/*
 * Turns layout measurements and names into what a printer or a print dialog can use. Page sizes
 * are matched in millimetres, and the same tolerance test decides whether a page must be shrunk
 * for other paper. Output names pass through one path normaliser, on which the dialog's proposal
 * also builds. No function keeps results between calls, but the proposed folder depends on which
 * folders exist at that moment.
 */
#include "reportengine/paper.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace r206::report {

namespace {
constexpr double kToleranceMm = 1.0;

bool within(QSizeF a, QSizeF b)
{
    return std::abs(a.width() - b.width()) <= kToleranceMm && std::abs(a.height() - b.height()) <= kToleranceMm;
}
} // namespace

QPageSize standardPageSize(QSizeF sizeMm)
{
    // Both sides are compared upright, so a landscape 297 × 210 matches the same entry as 210 ×
    // 297. The result therefore carries no orientation.
    const QSizeF portrait(std::min(sizeMm.width(), sizeMm.height()), std::max(sizeMm.width(), sizeMm.height()));
    QPageSize::PageSizeId best = QPageSize::Custom;
    double bestDistance = 0;
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto candidate = static_cast<QPageSize::PageSizeId>(id);
        if (candidate == QPageSize::Custom)
            continue;
        const QSizeF size = QPageSize::size(candidate, QPageSize::Millimeter);
        const QSizeF upright(std::min(size.width(), size.height()), std::max(size.width(), size.height()));
        if (!within(upright, portrait))
            continue;
        const double distance = std::abs(upright.width() - portrait.width())
                                + std::abs(upright.height() - portrait.height());
        // Several standard sizes can lie within the tolerance. The smallest summed difference
        // wins, and on a tie the earlier id stays.
        if (best == QPageSize::Custom || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    if (best != QPageSize::Custom)
        return QPageSize(best);
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

PageFit fitPage(QSizeF pageMm, QSizeF paperMm, QRectF printableMm)
{
    if (within(pageMm, paperMm) || pageMm.isEmpty() || printableMm.isEmpty())
        return {};
    PageFit fit;
    // A 210 × 297 page on a 200 × 280 printable area gets min(1, 0.952, 0.943) = 0.943. It is
    // drawn about 198 × 280, which leaves 1 mm on the left and right.
    fit.scale = std::min({1.0, printableMm.width() / pageMm.width(), printableMm.height() / pageMm.height()});
    const QSizeF drawn = pageMm * fit.scale;
    fit.offsetMm = printableMm.topLeft()
                   + QPointF((printableMm.width() - drawn.width()) / 2, (printableMm.height() - drawn.height()) / 2);
    return fit;
}

QString layoutOutputPath(const std::string& name)
{
    QString path = QString::fromStdString(name);
    static const QString documents = QStringLiteral("($MyDocuments)");
    if (path.startsWith(documents, Qt::CaseInsensitive)) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty())
            folder = QDir::homePath();
        path = folder + path.mid(documents.size());
    }
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(path);
}

QString proposedPrintFile(const std::string& defaultFileName, const QString& reportName)
{
    const QFileInfo standard(layoutOutputPath(defaultFileName.empty() ? std::string("Report.pdf") : defaultFileName));
    const QString suffix = standard.suffix().isEmpty() ? QStringLiteral("pdf") : standard.suffix();
    QString name = reportName.trimmed();
    if (name.isEmpty())
        name = standard.completeBaseName();
    // A default file such as ".pdf" has an empty base name, so a fixed name is still needed here.
    if (name.isEmpty())
        name = QStringLiteral("Report");
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, QLatin1Char('_')); // never a hidden file

    // With no default file the first entry is left empty and skipped. Otherwise the made-up
    // "Report.pdf" would resolve to the current working directory.
    const QStringList folders = {
        defaultFileName.empty() ? QString() : standard.absolutePath(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDir::homePath(),
        QDir::tempPath(),
    };
    QString folder = QDir::tempPath();
    for (const QString& candidate : folders) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            folder = candidate;
            break;
        }
    }
    return QDir::cleanPath(QDir(folder).filePath(name + QLatin1Char('.') + suffix));
}

} // namespace r206::report
