#pragma once
// Layouts as JSON documents (the format is described in LAYOUT_FORMAT.md), read at run time
// from Qt resources (":/…") or from a file path.

#include "reportengine/layout.h"

#include <QString>

#include <string>
#include <string_view>

namespace r206::report {

/// Parses a layout document; `origin` names it in error messages. Throws r206::Error with
/// the document's name and the path of the faulty key.
Layout parseLayout(std::string_view json, const std::string& origin = "layout");

/// Reads and parses a layout from a resource path (":/layouts/x.json") or a file path.
Layout loadLayout(const QString& path);

} // namespace r206::report
