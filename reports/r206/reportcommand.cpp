#include "reports/r206/reportcommand.h"

#include "appframework/runtimedir.h"
#include "common/atomicfile.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/outputcheck.h"
#include "dbaccess/database.h"
#include "dbapi/embedded.h"
#include "reportengine/pdfsign.h"
#include "reportengine/render.h"
#include "reportframework/exportdata.h"
#include "reports/r206/tsvwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <system_error>
#include <utility>

namespace r206::reports {

namespace {

const char* const kUsage = R"(Usage: r206 report --db PATH --company N --manifest N [--layout sif|conferencia]
                   [--report-number TEXT] [--issue-date DD/MM/YYYY] [--certificate TEXT]
                   [--language 1|2|3] [--pdf FILE] [--png DIR] [--tsv FILE] [--xlsx FILE]
                   [--archive FILE] [--force] [--no-pdfa]
                   [--sign KEY.p12 [--sign-reason TEXT] [--sign-location TEXT]
                    [--sign-allow-expired]]

Runs report R206 - Relatório de Embarque Rastreabilidade without a window: the shipping
traceability report of one load manifest (romaneio) of one company, with the same data set,
layouts and product numbering as the report window.

Options:
  --db PATH|URI           the database file (it must exist; see 'r206 demo-db'), or a PostgreSQL
                          server's URI postgresql://[user@]host[:port]/dbname[?...] (password
                          from PGPASSWORD, ~/.pgpass or a service file, never here)
  --company N             company code (CODIGO_EMPRESA)
  --manifest N            load manifest number (SEQUENCIAL_ROMANEIO)
  --layout sif            the SIF layout, headed "ANEXO V" with the title lines and the
                          explanatory notes (default)
  --layout conferencia    the conference layout, with the traced-origin identifiers
  --report-number TEXT    report number of the SIF title (at most 25 characters)
  --issue-date DD/MM/YYYY issue date of the SIF title (empty when not given)
  --certificate TEXT      certificate number of the SIF certificate line (at most 25
                          characters)
  --language 1|2|3        session language: 1 Portuguese (default), 2 Spanish, 3 English;
                          the printed report carries its Portuguese texts in every language
  --pdf FILE              write the report as a PDF file (PDF/A-2b)
)"
                           "%PDF_OPTIONS%"
                           R"(  --png DIR               write one PNG image per page (150 dpi) into DIR, named
                          page-0001.png, page-0002.png, ... (DIR is created when missing;
                          a folder that holds files is refused without --force)
  --force                 replace the pages of an earlier report in the --png folder (a
                          folder holding any other file is still refused)
  --tsv FILE              write the data set's rows: a header line of the column names, then
                          one line per row, columns separated by one TAB, values as
                          'r206 sql' prints them
  --xlsx FILE             write the data set's rows as an Excel workbook (.xlsx): one
                          worksheet "Relatório", the column names in its first row, then one
                          row per data set row with typed cells (numbers as numbers, dates as
                          dates, texts as texts), as the report windows' spreadsheet export
                          writes them
  --archive FILE          write the generated pages as a report archive (.raf), to be
                          opened later with 'r206 view FILE'
  --help                  this text

At least one of --pdf, --png, --tsv, --xlsx and --archive is required. Files are written
under a temporary name and renamed when complete; the PNG pages are written into a new folder
that takes the place of DIR at the end, so DIR holds the old pages or the new ones, never a
mix. A symbolic link is written through to its target; a FIFO or a device is written
directly. FILE "-" (or /dev/stdout) is standard output, written as the stream it is (a pipe,
or a file the shell opened, also with >>): --tsv, --pdf, --xlsx and --archive take it, one
of them at a time, and the lines telling what was written then go to standard error.
Refused: an output that is the database itself or its -journal, -wal or -shm file; a file
that two options name; a file inside the --png folder (the folder is replaced as a whole);
a file without write permission. An interrupted or failed run leaves no temporary file
behind, and temporary files that killed runs left beside an output (NAME.tmp-PID-XXXXXX,
their process gone) are removed. On a terminal a progress line shows how far a long report
has got.

Exit status: 0 when the report was written; 3 when the company and manifest have no rows
(the message "Não há dados para a Impressão do Relatório! " goes to standard error and
nothing is written); 1 when the database or a file fails or an output is refused; 2 for
bad usage.
)";

std::int64_t wholeNumber(const std::string& option, const std::string& text)
{
    if (text.empty() || text.size() > 15)
        throw Error(option + " espera um número inteiro, não '" + text + "'");
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw Error(option + " espera um número inteiro, não '" + text + "'");
    return std::stoll(text);
}

std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string titleText(const std::string& option, const std::string& text)
{
    if (characters(text) > static_cast<std::size_t>(kMaxTituloLength))
        throw Error(option + " aceita no máximo " + std::to_string(kMaxTituloLength) + " caracteres");
    if (tituloTemControle(text))
        throw Error(option
                    + " é uma linha de texto: não pode conter quebra de linha, tabulação ou outro "
                      "caractere de controle, nem marca de direção do texto");
    return text;
}

std::string issueDate(const std::string& text)
{
    if (!textToShortDate(text))
        throw Error("--issue-date espera uma data DD/MM/AAAA, não '" + text + "'");
    return text;
}

/// Font metrics need a GUI application; a console run gets one on the offscreen platform.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "r206";
    static char* argv[] = {name, nullptr};
    // The platform's start-up notes (run-time folder and the like) are no business of a
    // console user; real failures are critical messages and still show.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        });
    app::ensureRuntimeDirectory();
    static QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);
}

class Progress {
public:
    Progress(std::ostream& err, bool on) : err_(err), on_(on) {}
    ~Progress() { done(); }

    void show(const std::string& text)
    {
        if (!on_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(200))
            return;
        last_ = now;
        std::string line = "\rr206 report: " + text;
        if (line.size() < width_)
            line += std::string(width_ - line.size(), ' ');
        width_ = line.size();
        err_ << line << std::flush;
        shown_ = true;
    }
    void done()
    {
        if (on_ && shown_) {
            err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
            shown_ = false;
        }
    }

private:
    std::ostream& err_;
    bool on_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

const std::string& reportUsage()
{
    static const std::string usage = [] {
        std::string text = kUsage;
        const std::string mark = "%PDF_OPTIONS%";
        return text.replace(text.find(mark), mark.size(), report::kPdfOptionsHelp);
    }();
    return usage;
}

namespace {

bool isPageName(const std::string& name)
{
    // page-NNNN.png with four or more digits
    if (name.size() < 13 || name.rfind("page-", 0) != 0 || name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    for (std::size_t i = 5; i + 4 < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

} // namespace

std::string checkOutputs(const ReportRequest& request)
{
    if (std::string refused = refusedOutputs({{"o próprio banco de dados", request.database, true}},
                                             {{"--pdf", request.pdf},
                                              {"--png", request.pngDir, true},
                                              {"--tsv", request.tsv},
                                              {"--xlsx", request.xlsx},
                                              {"--archive", request.archive}});
        !refused.empty())
        return refused;
    if (request.pngDir == "-")
        return "--png precisa de uma pasta; a saída padrão não recebe páginas PNG";
    if (request.pngDir.empty())
        return "";
    std::error_code ec;
    namespace fs = std::filesystem;
    const auto status = fs::status(request.pngDir, ec);
    if (!fs::exists(status))
        return "";
    if (!fs::is_directory(status))
        return "--png " + request.pngDir + " não é uma pasta";
    for (fs::directory_iterator it(request.pngDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!request.force)
            return "a pasta " + request.pngDir + " não está vazia; use --force para substituir as páginas dela";
        if (!isPageName(name) || !it->is_regular_file())
            return "a pasta " + request.pngDir + " contém " + name
                   + ", que não é uma página de relatório; escolha uma pasta vazia";
    }
    if (ec)
        return "Não foi possível ler a pasta " + request.pngDir + ": " + ec.message();
    return "";
}

std::string pngPageName(int page)
{
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    return name;
}

ReportRequest parseReportArguments(const std::vector<std::string>& args)
{
    ReportRequest r;
    bool haveCompany = false, haveManifest = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            r.help = true;
            return r;
        }
        if (a.rfind("--", 0) != 0)
            throw Error("argumento inesperado '" + a + "'");
        if (a == "--force") {
            r.force = true;
            continue;
        }
        if (report::takePdfOption(args, i, r.pdfSettings))
            continue;
        if (i + 1 >= args.size())
            throw Error(a == "--db" || a == "--company" || a == "--manifest" || a == "--layout"
                                || a == "--report-number" || a == "--issue-date" || a == "--certificate"
                                || a == "--language" || a == "--pdf" || a == "--png" || a == "--tsv" || a == "--xlsx"
                                || a == "--archive"
                            ? a + " precisa de um valor"
                            : "opção desconhecida '" + a + "'");
        const std::string& v = args[++i];
        if (a == "--db")
            r.database = v;
        else if (a == "--company") {
            r.company = wholeNumber(a, v);
            haveCompany = true;
        } else if (a == "--manifest") {
            r.manifest = wholeNumber(a, v);
            haveManifest = true;
        } else if (a == "--layout") {
            if (v == "sif")
                r.layout = ModeloImpressao::SIF;
            else if (v == "conferencia")
                r.layout = ModeloImpressao::Conferencia;
            else
                throw Error("--layout é sif ou conferencia, não '" + v + "'");
        } else if (a == "--report-number")
            r.reportNumber = titleText(a, v);
        else if (a == "--issue-date")
            r.issueDate = issueDate(v);
        else if (a == "--certificate")
            r.certificate = titleText(a, v);
        else if (a == "--language") {
            if (v != "1" && v != "2" && v != "3")
                throw Error("--language é 1, 2 ou 3, não '" + v + "'");
            r.language = v[0] - '0';
        } else if (a == "--pdf")
            r.pdf = v;
        else if (a == "--png")
            r.pngDir = v;
        else if (a == "--tsv")
            r.tsv = v;
        else if (a == "--xlsx")
            r.xlsx = v;
        else if (a == "--archive")
            r.archive = v;
        else
            throw Error("opção desconhecida '" + a + "'");
    }
    if (r.database.empty())
        throw Error("--db PATH é obrigatório");
    if (const std::string problem = dbapi::commandLineProblem(r.database); !problem.empty())
        throw Error(problem);
    if (!haveCompany)
        throw Error("--company N é obrigatório");
    if (!haveManifest)
        throw Error("--manifest N é obrigatório");
    if (r.pdf.empty() && r.pngDir.empty() && r.tsv.empty() && r.xlsx.empty() && r.archive.empty())
        throw Error("nada a gravar: informe --pdf FILE, --png DIR, --tsv FILE, --xlsx FILE ou --archive FILE");
    report::checkPdfOptions(r.pdfSettings, !r.pdf.empty());
    return r;
}

int runReport(const ReportRequest& request, std::ostream& standardOut, std::ostream& err, bool progressLine)
{
    Progress progress(err, progressLine);
    // An output on standard output ("-", /dev/stdout) gets it to itself: the lines that
    // tell what was written go to standard error.
    bool streamed = false;
    for (const std::string* path : {&request.pdf, &request.tsv, &request.xlsx, &request.archive})
        streamed = streamed || sameFile(*path, "-");
    std::ostream& out = streamed ? err : standardOut;
    try {
        std::error_code missing;
        if (!dbapi::isServerDatabase(request.database) && !std::filesystem::exists(request.database, missing)) {
            err << "r206 report: o banco de dados " << request.database << " não existe"
                << (missing && missing != std::errc::no_such_file_or_directory ? " (" + missing.message() + ")" : "")
                << '\n';
            return kExitFailure;
        }
        if (const std::string refused = checkOutputs(request); !refused.empty()) {
            err << "r206 report: " << refused << '\n';
            return kExitFailure;
        }
        // The signing key's faults (file, password, certificate) before anything is written.
        report::PdfSettings pdfSettings = request.pdfSettings;
        if (!request.pdf.empty())
            pdfSettings.signing.key = report::signingKeyFor(pdfSettings);
        ensureGuiApplication();
        std::unique_ptr<db::Connection> connection = dbapi::openUri(dbapi::uriOf(request.database));
        const auto interrupt = dbapi::cancelOnInterrupt(connection.get());
        db::Database database;
        database.setDatabaseName("Data_Base");
        database.setHandle(connection.get());

        TRelatorioEmbarqueRastreabilidade r206("Data_Base");
        // Each output passes over the rows once: the data set keeps only the current row,
        // and is opened again for the next output. Its rows are read on a second thread
        // while the pages are laid out; nothing else uses the connection meanwhile.
        db::Query& q = r206.Q_RelatorioEmbarque;
        q.UniDirectional = true;
        q.ReadAhead = true;
        progress.show("reading the data set...");
        if (!r206.abrir(static_cast<double>(request.company), static_cast<double>(request.manifest))) {
            progress.done();
            err << kSemDados << '\n';
            database.close();
            return kExitNoData;
        }
        r206.definirTitulos(request.reportNumber, request.issueDate, request.certificate);
        report::Report& layout = r206.escolher(request.layout);
        auto rewind = [&] {
            if (q.RecNo() > 1 || q.Eof())
                r206.abrir(static_cast<double>(request.company), static_cast<double>(request.manifest));
        };

        auto track = [&](const std::string& what) {
            rewind();
            QueryDataSource& pipeline = request.layout == ModeloImpressao::SIF ? r206.ppDBPipeline1
                                                                               : r206.ppDBPipeline2;
            pipeline.setProgress(
                [&progress, what](std::size_t row) { progress.show(what + ": row " + std::to_string(row)); }, 500);
        };

        if (!request.tsv.empty()) {
            progress.show("writing " + request.tsv);
            rewind();
            const std::size_t written = writeTsvFile(r206.Q_RelatorioEmbarque, request.tsv);
            progress.done();
            out << request.tsv << ": " << written << " rows\n";
        }
        if (!request.xlsx.empty()) {
            progress.show("writing " + request.xlsx);
            rewind();
            const std::size_t written = reportframework::writeDataWorkbook(
                r206.Q_RelatorioEmbarque, request.xlsx, {reportframework::kDataSheetName},
                [&](std::size_t row) { progress.show("writing " + request.xlsx + ": row " + std::to_string(row)); });
            progress.done();
            out << request.xlsx << ": " << written << " rows\n";
        }
        if (!request.pdf.empty()) {
            track("writing " + request.pdf);
            layout.layout().pdf.pdfa = pdfSettings.pdfa;
            layout.layout().pdf.signing = pdfSettings.signing;
            const int pages = layout.writePdf(QString::fromStdString(request.pdf));
            progress.done();
            out << request.pdf << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
        }
        if (!request.archive.empty()) {
            track("writing " + request.archive);
            const int pages = layout.writeArchive(QString::fromStdString(request.archive));
            progress.done();
            out << request.archive << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
        }
        if (!request.pngDir.empty()) {
            track("writing pages into " + request.pngDir);
            AtomicFolder folder(request.pngDir);
            const QDir dir(QString::fromStdString(folder.writePath()));
            auto generation = layout.newGeneration();
            int pages = 0;
            while (auto page = generation->nextPage()) {
                ++pages;
                report::savePagePng(*page, dir.filePath(QString::fromStdString(pngPageName(pages))), 150.0);
            }
            folder.commit();
            progress.done();
            out << request.pngDir << ": " << pages << (pages == 1 ? " page\n" : " pages\n");
        }
        database.close();
        return kExitOk;
    } catch (const std::exception& e) {
        progress.done();
        err << "r206 report: " << e.what() << '\n';
        return kExitFailure;
    }
}

} // namespace r206::reports
