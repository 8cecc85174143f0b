#include "reportframework/viewcommand.h"

#include "common/atomicfile.h"
#include "common/errors.h"
#include "common/outputcheck.h"
#include "reportengine/archive.h"
#include "reportengine/pdfsign.h"
#include "reportframework/preview.h"

#include <QApplication>

#include <cstdio>
#include <ostream>

namespace r206::reportframework {

namespace {

const char* const kUsage = R"(Usage: r206 view FILE [--pdf OUT [--no-pdfa] [--sign KEY.p12 [--sign-reason TEXT]
                                   [--sign-location TEXT] [--sign-allow-expired]]]

Opens a report archive (a .raf file, written by printing to the archive device or by
'r206 report ... --archive FILE') in the preview window: the pages as they were generated,
to be read, searched through and printed again.

Options:
  --pdf OUT               write the archive's pages as a PDF file (PDF/A-2b) instead of
                          showing them (no window); OUT "-" (or /dev/stdout) is standard
                          output, written as the stream it is
)"
                           "%PDF_OPTIONS%"
                           R"(  --help                  this text

A damaged file, or one written by a newer version, is refused with a message. So is an OUT
that is the archive itself, or a file without write permission. The PDF file is written
under a temporary name and renamed when complete.
Exit status: 0 when shown or written; 1 when the archive or a file fails; 2 for bad usage.
)";

} // namespace

const std::string& viewUsage()
{
    static const std::string usage = [] {
        std::string text = kUsage;
        const std::string mark = "%PDF_OPTIONS%";
        return text.replace(text.find(mark), mark.size(), report::kPdfOptionsHelp);
    }();
    return usage;
}

ViewRequest parseViewArguments(const std::vector<std::string>& args)
{
    ViewRequest r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            r.help = true;
            return r;
        }
        if (a == "--pdf") {
            if (i + 1 >= args.size())
                throw Error("--pdf precisa de um valor");
            r.pdf = args[++i];
        } else if (report::takePdfOption(args, i, r.pdfSettings)) {
        } else if (a.rfind("--", 0) == 0) {
            throw Error("opção desconhecida '" + a + "'");
        } else if (r.archive.empty()) {
            r.archive = a;
        } else {
            throw Error("argumento inesperado '" + a + "'");
        }
    }
    if (r.archive.empty())
        throw Error("o arquivo de relatório FILE é obrigatório");
    report::checkPdfOptions(r.pdfSettings, !r.pdf.empty());
    return r;
}

int runView(const ViewRequest& request, std::ostream& out, std::ostream& err)
{
    try {
        if (const std::string refused = refusedOutputs({{"o próprio arquivo de relatório lido", request.archive}},
                                                       {{"--pdf", request.pdf}});
            !refused.empty()) {
            err << "r206 view: " << refused << '\n';
            return 1;
        }
        if (!request.pdf.empty()) {
            report::PdfSettings pdf = request.pdfSettings;
            pdf.signing.key = report::signingKeyFor(pdf); // the key's faults before any reading
            // Each page is read when the PDF device takes it: no more of the archive is held.
            report::ArchiveReader archive(QString::fromStdString(request.archive));
            const int pages = report::writeArchivePdf(archive, QString::fromStdString(request.pdf), pdf);
            // The PDF on standard output has it to itself.
            (sameFile(request.pdf, "-") ? err : out)
                << request.pdf << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
            return 0;
        }
        // The file's structure is checked now; each page is read when the window shows,
        // searches or prints it, so the archive is never held whole.
        std::unique_ptr<report::PageFile> archive = report::PageFile::open(QString::fromStdString(request.archive));
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "r206";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
        TF_Preview preview;
        preview.setWindowTitle(QString::fromStdString(request.archive));
        preview.ExecuteArchive(std::move(archive));
        return 0;
    } catch (const std::exception& e) {
        err << "r206 view: " << e.what() << '\n';
        return 1;
    }
}

} // namespace r206::reportframework
