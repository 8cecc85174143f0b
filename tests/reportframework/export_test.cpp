// The export operations of the print-form base with the message boxes answered by the test
// and a launcher that records what it was asked to open.

#include "exportrows.h"
#include "fixture.h"
#include "workbookreader.h"

#include "common/errors.h"
#include "reportframework/printform.h"
#include "spreadsheet/launcher.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;
using app::MessageButton;
using app::MessageKind;
using spreadsheet::test::readWorkbook;
using spreadsheet::test::sheetNames;

// Expected message texts are compared character for character, so the space before \r\n and the
// wording must match what the form shows.
const QString kArquivoExiste = QStringLiteral(
    "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExportado = QStringLiteral("Relatório exportado com sucesso");
const QString kConcluida = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kErroArquivo = QStringLiteral(
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");

// Stands in for the desktop and the office suite. Each call is recorded before it may throw, so
// the list shows failed attempts as well, in the order they were made.
class FakeLauncher : public spreadsheet::Launcher {
public:
    explicit FakeLauncher(std::vector<std::string>& calls) : calls_(calls) {}
    bool defaultWorks = true;
    bool suiteWorks = true;
    void openWithDefaultApplication(const std::string& path) override
    {
        calls_.push_back("default " + path);
        if (!defaultWorks)
            throw Error("no desktop");
    }
    void openWithOfficeSuite(const std::string& path) override
    {
        calls_.push_back("suite " + path);
        if (!suiteWorks)
            throw Error("no office suite");
    }

private:
    // Refers to the fixture's list and does not own it, so the list must outlive the launcher.
    std::vector<std::string>& calls_;
};

// Gives each test a fresh form and a recording launcher on top of the window fixture, which
// supplies the scripted message boxes and the list of errors.
class ExportTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto fake = std::make_unique<FakeLauncher>(opened);
        // Taken before the move, because ownership passes to setLauncher; the tests use this
        // pointer to switch the two ways of opening on and off. It must not be used after
        // TearDown.
        launcher = fake.get();
        spreadsheet::setLauncher(std::move(fake));
        form = std::make_unique<TF_Print_Form5>();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the form goes first, while the launcher and the window fixture
        // still stand.
        form.reset();
        // Takes the fake out, because it writes to this fixture's list, which ends with the test.
        spreadsheet::setLauncher(nullptr);
        WindowTest::TearDown();
    }

    // A failed ASSERT here leaves only this helper and marks the test as failed; the calling test
    // goes on. The file is flushed and closed when f goes out of scope.
    void write(const std::string& path, const char* text)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened gives an empty array, just as an empty file does. Where that
    // difference matters, the tests check for existence separately.
    static QByteArray contents(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::vector<std::string> opened;
    FakeLauncher* launcher = nullptr;
    std::unique_ptr<TF_Print_Form5> form;
};

// Two exports through one window: the second file holds the data sheet and two empty
// sheets; each export asks whether to show the workbook, and Yes opens it.
TEST_F(ExportTest, EachSpreadsheetExportOfOneWindowAddsASheetAndOffersToOpenIt)
{
    ExportData data;
    const std::string first = data.file("primeira.xlsx");
    const std::string second = data.file("segunda.xlsx");
    // The answer has to be queued before the export, which asks its question inside the call.
    messages->script(MessageButton::No);
    form->exportar_excel2(*data.query, QString::fromStdString(first));
    messages->script(MessageButton::Yes);
    form->exportar_excel2(*data.query, QString::fromStdString(second));

    // The number of empty sheets grows with the exports made through the same form: one in the
    // first file, two in the second. A new form for each export would not show this.
    EXPECT_EQ(sheetNames(readWorkbook(first)), (std::vector<std::string>{"Relatório", "Sheet2"}));
    const auto book = readWorkbook(second);
    ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Relatório", "Sheet2", "Sheet3"}));
    // This export keeps the code as text with its leading zeros; exportar_excel writes the same
    // cell as the number 123.
    EXPECT_EQ(book[0].cells.at("A2").text, "00123");
    EXPECT_TRUE(book[1].cells.empty() && book[2].cells.empty());

    ASSERT_EQ(messages->shown().size(), 2u);
    for (const auto& m : messages->shown()) {
        EXPECT_EQ(m.text, kConcluida);
        EXPECT_EQ(m.caption, QStringLiteral(".:: Processo Concluído ::."));
        EXPECT_EQ(m.kind, MessageKind::Confirmation);
        ASSERT_EQ(m.buttons.size(), 2u);
        EXPECT_EQ(m.buttons[0].button, MessageButton::Yes);
        EXPECT_EQ(m.buttons[1].button, MessageButton::No);
    }
    // The prefix shows which way of opening was used. The default application worked, so there is
    // no "suite" entry, and the first file, answered with No, is absent.
    EXPECT_EQ(opened, std::vector<std::string>{"default " + second}) << "only the answer Yes opens the workbook";
    EXPECT_TRUE(errors.empty());
}

TEST_F(ExportTest, AnExistingSpreadsheetIsReplacedWithoutAQuestion)
{
    ExportData data;
    const std::string path = data.file("r.xlsx");
    write(path, "old");
    // This No answers the offer to open the workbook. Had there been a question about overwriting,
    // it would have taken the answer and two messages could have appeared.
    messages->script(MessageButton::No);
    form->exportar_excel2(*data.query, QString::fromStdString(path));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, kConcluida);
    // Reading a product name from the workbook shows that the old bytes were replaced, not just
    // that the export reported success.
    EXPECT_EQ(readWorkbook(path).at(0).cells.at("B2").text, "Picanha bovina resfriada");
}

// A folder that cannot take the file (also for the super-user: /proc), and a missing one:
// the one message, nothing at the target, nothing for the error window.
TEST_F(ExportTest, AFailedSpreadsheetWriteShowsItsMessageAndLeavesNoFile)
{
    ExportData data;
    // Two ways to fail: a folder that exists but refuses the file, and a folder that does not
    // exist.
    for (const std::string& path : {std::string("/proc/r206-export.xlsx"), data.file("missing/r.xlsx")}) {
        messages->clear();
        // No answer is queued, since a failed write ends in a plain notice and the offer to open
        // the workbook does not come up.
        form->exportar_excel2(*data.query, QString::fromStdString(path));
        ASSERT_EQ(messages->shown().size(), 1u) << path;
        EXPECT_EQ(messages->shown()[0].text, kErroArquivo);
        EXPECT_EQ(messages->shown()[0].kind, MessageKind::Information);
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ExportTest, OpeningTriesTheDesktopThenTheOfficeSuiteThenWarns)
{
    // calls is the full expected order of attempts, and warned tells whether the user sees a
    // message at the end.
    struct Case {
        bool defaultWorks, suiteWorks;
        std::vector<std::string> calls;
        bool warned;
    };
    // The suite is tried only after the default application has thrown, and the warning comes only
    // after both have. In the second row one failure is made good by the suite, so nothing is
    // shown.
    const std::vector<Case> cases = {
        {true, true, {"default /t/r.xlsx"}, false},
        {false, true, {"default /t/r.xlsx", "suite /t/r.xlsx"}, false},
        {false, false, {"default /t/r.xlsx", "suite /t/r.xlsx"}, true},
    };
    for (const Case& c : cases) {
        opened.clear();
        messages->clear();
        launcher->defaultWorks = c.defaultWorks;
        launcher->suiteWorks = c.suiteWorks;
        // The path need not exist, as the fake records it and opens nothing.
        form->AbrePlanilha(QStringLiteral("/t/r.xlsx"));
        EXPECT_EQ(opened, c.calls);
        ASSERT_EQ(messages->shown().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            const auto& m = messages->shown()[0];
            EXPECT_EQ(m.text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                             "Verifique se algum destes softwares estão instalado!"));
            EXPECT_EQ(m.caption, QStringLiteral(".:: Advertência ::."));
            EXPECT_EQ(m.kind, MessageKind::Warning);
        }
    }
}

TEST_F(ExportTest, PdfAsksBeforeReplacingAFile)
{
    // An answer of None marks the row in which no question is expected, so nothing is queued for
    // it.
    struct Case {
        bool exists;
        MessageButton answer;
        bool written;
        std::vector<QString> texts;
    };
    // Row by row: a new file is written with just the success message; Yes to the question writes
    // it and then reports success; No leaves the old file and ends after the question.
    const std::vector<Case> cases = {
        {false, MessageButton::None, true, {kExportado}},
        {true, MessageButton::Yes, true, {kArquivoExiste, kExportado}},
        {true, MessageButton::No, false, {kArquivoExiste}},
    };
    auto rows = shippingRows(3);
    QTemporaryDir folder;
    for (const Case& c : cases) {
        // Each row needs a new report, because a completed export leaves the device type at
        // PDFFile and the check at the end of the loop expects Screen after a refusal.
        auto report = shippingReport(rows.get());
        const std::string path = folder.filePath(QStringLiteral("r.pdf")).toStdString();
        // Clears what the previous row left at the same path; removing a file that is not there is
        // no error.
        std::filesystem::remove(path);
        if (c.exists)
            write(path, "old");
        messages->clear();
        if (c.answer != MessageButton::None)
            messages->script(c.answer);
        form->exportar_pdf(*report, QString::fromStdString(path));
        std::vector<QString> texts;
        for (const auto& m : messages->shown())
            texts.push_back(m.text);
        EXPECT_EQ(texts, c.texts);
        if (c.exists) {
            EXPECT_EQ(messages->shown()[0].kind, MessageKind::Warning);
        }
        // After a refusal the file still holds "old", so the %PDF header tells the two outcomes
        // apart.
        EXPECT_EQ(contents(path).startsWith("%PDF"), c.written);
        // A refused export must not change the report: its device type is set only when the file
        // is written.
        EXPECT_EQ(report->deviceType(), c.written ? report::DeviceType::PDFFile : report::DeviceType::Screen);
    }
}

TEST_F(ExportTest, AutomationExportAsksBeforeReplacingAFileAndSaysWhenDone)
{
    ExportData data;
    const std::string path = data.file("auto.xlsx");
    // The target does not exist yet, so no question comes and no answer is queued. Unlike
    // exportar_excel2, this export ends with a notice and does not offer to open the file.
    form->exportar_excel(*data.query, QString::fromStdString(path), 0);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, kExportado);
    EXPECT_EQ(readWorkbook(path).at(0).cells.at("A2").number, 123.0);

    messages->clear();
    write(path, "old");
    messages->script(MessageButton::No);
    form->exportar_excel(*data.query, QString::fromStdString(path), 0);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, kArquivoExiste);
    // Comparing the bytes proves that the old file was not touched before the question was
    // answered.
    EXPECT_EQ(contents(path), QByteArray("old"));
}

TEST_F(ExportTest, AutomationExportErrorsReachTheCallerWithTheDefaultCursor)
{
    ExportData data;
    const std::string path = data.file("auto.xlsx");
    // Starts from a cursor that is neither the default nor the one expected, so the arrow
    // afterwards shows that the export set it on its way out and did not simply restore the
    // earlier shape.
    form->setCursor(Qt::CrossCursor);
    // The last argument, 7, makes the export throw where 0 worked. The error goes to the caller,
    // while a failed write in exportar_excel2 becomes a message box.
    EXPECT_THROW(form->exportar_excel(*data.query, QString::fromStdString(path), 7), Error);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_TRUE(messages->shown().empty());
}

} // namespace

namespace {

TEST_F(ExportTest, PdfFollowsTheReportsPdfSettings)
{
    // The report's PDF settings: PDF/A-2b by default, a plain PDF when turned off; a signing
    // key that cannot be read stops the export before any file is written.
    auto rows = shippingRows(3);
    QTemporaryDir folder;
    auto report = shippingReport(rows.get());
    const std::string pdfa = folder.filePath(QStringLiteral("a.pdf")).toStdString();
    form->exportar_pdf(*report, QString::fromStdString(pdfa));
    // The marker is looked for in the raw bytes of the file, so this relies on the PDF metadata
    // being stored uncompressed.
    EXPECT_TRUE(contents(pdfa).contains("<pdfaid:part>2</pdfaid:part>"));

    // layout() gives access to the report's own settings, so this change stays in force for the
    // signed export further down as well.
    report->layout().pdf.pdfa = false;
    const std::string plain = folder.filePath(QStringLiteral("p.pdf")).toStdString();
    form->exportar_pdf(*report, QString::fromStdString(plain));
    EXPECT_TRUE(contents(plain).startsWith("%PDF"));
    EXPECT_FALSE(contents(plain).contains("pdfaid"));

    // Drops the success messages of the two exports above, so that the final check covers the
    // signed export alone.
    messages->clear();
    // Names a key file inside the temporary folder that was never created.
    report->layout().pdf.signing.keyFile = folder.filePath(QStringLiteral("nenhuma.p12")).toStdString();
    const std::string signedPdf = folder.filePath(QStringLiteral("s.pdf")).toStdString();
    qputenv("R206_SIGN_PASSWORD", "x");
    try {
        form->exportar_pdf(*report, QString::fromStdString(signedPdf));
        // Records a failure without leaving the test, so the environment is still cleaned up
        // below.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Any Error would reach this handler; the text makes sure that it is the one about the
        // missing key file.
        EXPECT_NE(std::string(e.what()).find("não existe"), std::string::npos) << e.what();
    }
    // The variable belongs to the whole process and would otherwise be seen by later tests. This
    // line is reached both after a caught Error and after an export that did not throw.
    qunsetenv("R206_SIGN_PASSWORD");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(signedPdf)));
    // The failure is told by the exception alone: neither a question nor a success message
    // appears.
    EXPECT_TRUE(messages->shown().empty());
}

} // namespace
