#pragma once
// `r206 view`: a report archive (.raf) in the preview window, or its pages as a PDF file.

#include "reportengine/layout.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace r206::reportframework {

struct ViewRequest {
    std::string archive;             ///< FILE
    std::string pdf;                 ///< --pdf FILE: write the pages instead of showing them
    report::PdfSettings pdfSettings; ///< --no-pdfa, --sign KEY.p12 and the signature's options
    bool help = false;
};

/// Parses the arguments after "view"; throws r206::Error with a message for the user.
ViewRequest parseViewArguments(const std::vector<std::string>& args);
const std::string& viewUsage();

/// Reads the archive and shows it (or writes the PDF); messages go to `out` and `err`.
/// Returns the exit status: 0, 1 when the archive cannot be read or a file fails.
int runView(const ViewRequest& request, std::ostream& out, std::ostream& err);

} // namespace r206::reportframework
