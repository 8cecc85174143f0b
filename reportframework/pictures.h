#pragma once
// The pictures of the toolbar buttons: SVG drawings in the resource collection
// reportframework/reportframework_pictures.qrc, each with a normal and a disabled picture.

#include <QIcon>

namespace r206::reportframework {

enum class Picture { View, Print, Exit, FirstPage, PriorPage, NextPage, LastPage, PrinterSetup, Find, Details, Chart };

/// The resource name of a picture's drawing (":/reportframework/pictures/view.svg"); the
/// disabled one when `disabled`.
QString pictureName(Picture kind, bool disabled = false);

/// Makes the pictures' resource collection readable (the forms name the pictures by their
/// resource path). Runs once; a window built from a form calls it before building.
void loadPictures();

/// The button picture at `size` pixels square.
QIcon picture(Picture kind, int size);

} // namespace r206::reportframework
