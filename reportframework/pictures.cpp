/*
 * Turns a toolbar picture kind into a resource path and then into an icon. picture() asks
 * pictureName() for the normal and the disabled drawing, and pictureName() calls loadPictures()
 * first, so the resources are registered before a path is handed out.
 */
#include "reportframework/pictures.h"

#include "appframework/pictures.h"

// Q_INIT_RESOURCE declares an external function, so it must be expanded outside a namespace; hence
// this global helper.
static void initReportFrameworkPictures()
{
    Q_INIT_RESOURCE(reportframework_pictures);
}

namespace r206::reportframework {

namespace {

const char* baseName(Picture kind)
{
    switch (kind) {
    case Picture::View:
        return "view";
    case Picture::Print:
        return "print";
    case Picture::Exit:
        return "exit";
    case Picture::FirstPage:
        return "first_page";
    case Picture::PriorPage:
        return "prior_page";
    case Picture::NextPage:
        return "next_page";
    case Picture::LastPage:
        return "last_page";
    case Picture::PrinterSetup:
        return "printer_setup";
    case Picture::Find:
        return "find";
    case Picture::Details:
        return "details";
    case Picture::Chart:
        return "chart";
    }
    return "view";
}

} // namespace

void loadPictures()
{
    // The local static runs the lambda on the first call and skips it afterwards.
    static const bool loaded = [] {
        initReportFrameworkPictures();
        return true;
    }();
    (void)loaded;
}

QString pictureName(Picture kind, bool disabled)
{
    loadPictures();
    return QStringLiteral(":/reportframework/pictures/") + QLatin1String(baseName(kind))
           + (disabled ? QStringLiteral("_disabled.svg") : QStringLiteral(".svg"));
}

QIcon picture(Picture kind, int size)
{
    return app::pictureIcon(pictureName(kind), QSize(size, size), pictureName(kind, true));
}

} // namespace r206::reportframework
