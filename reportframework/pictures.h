#pragma once
// The pictures of the toolbar buttons, drawn in code: each icon carries a normal and a
// disabled picture.

#include <QIcon>

namespace r206::reportframework {

enum class Picture { View, Print, Exit, FirstPage, PriorPage, NextPage, LastPage, PrinterSetup, Find, Details, Chart };

/// The button picture at `size` pixels square.
QIcon picture(Picture kind, int size);

} // namespace r206::reportframework
