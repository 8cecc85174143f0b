#include "spreadsheet/launcher.h"

#include "common/errors.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace r206::spreadsheet {

namespace {

std::unique_ptr<Launcher>& installed()
{
    static std::unique_ptr<Launcher> launcher = std::make_unique<DesktopLauncher>();
    return launcher;
}

/// The file as an absolute file:// address: it cannot be taken for an option, and the
/// office suite reads it as a document address whatever characters the name holds.
QUrl existingFile(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile())
        throw Error("The file " + path + " does not exist");
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

} // namespace

void DesktopLauncher::openWithDefaultApplication(const std::string& path)
{
    const QUrl url = existingFile(path);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error("No desktop to open " + path);
    if (!QDesktopServices::openUrl(url))
        throw Error("The desktop has no application to open " + path);
}

void DesktopLauncher::openWithOfficeSuite(const std::string& path)
{
    const QUrl url = existingFile(path);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        throw Error("No office suite (soffice) on PATH");
    if (!QProcess::startDetached(program, {QStringLiteral("--calc"), url.toString(QUrl::FullyEncoded)}))
        throw Error("The office suite did not start: " + program.toStdString());
}

Launcher& launcher()
{
    return *installed();
}

std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> launcher)
{
    std::unique_ptr<Launcher> previous = std::move(installed());
    installed() = launcher ? std::move(launcher) : std::make_unique<DesktopLauncher>();
    return previous;
}

} // namespace r206::spreadsheet
