// The export window on the offscreen platform, with the message boxes answered by the test:
// its look, the empty path, the ".pdf" always appended, an existing file and No, two
// spreadsheet exports from one window, the save dialog, and exportar_relatorio.

#include "exportrows.h"
#include "fixture.h"
#include "workbookreader.h"

#include "appframework/application.h"
#include "reportframework/printform.h"
#include "search/relatorioexportar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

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

// Each test gets an export window wired to a two-record query and a three-row report, with the
// temporary folder as current directory, so that relative names typed as paths end up there and
// files() sees them.
class ExportWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base comes first so that the recording message service is in place before the window
        // exists.
        WindowTest::SetUp();
        ASSERT_TRUE(data.folder.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(data.folder.path());
        rows = shippingRows(3);
        report = shippingReport(rows.get());
        // The application owns the window, so TearDown releases it there; the window gets plain
        // pointers to the query and the report, which the fixture owns.
        window = app::application().create<TF_RelatorioExportar>();
        window->Q_Registro = data.query.get();
        window->ppRelatorio = report.get();
    }
    void TearDown() override
    {
        // Releases the window while the query and report it points to still exist, and leaves the
        // folder before the fixture's QTemporaryDir removes it.
        app::application().release(window);
        QDir::setCurrent(previousDir);
        WindowTest::TearDown();
    }

    /// The files in the folder, by name.
    QStringList files() const { return QDir(data.folder.path()).entryList(QDir::Files, QDir::Name); }
    // Format 0 is Excel and 1 is PDF, the order of the combo box. Despite its name, B_Localiza is
    // the save button.
    void save(int format, const QString& path)
    {
        window->cxComboFormaExportar->setCurrentIndex(format);
        window->caminho->setText(path);
        window->B_Localiza->Click();
    }

    ExportData data;
    QString previousDir;
    // Declared before the report, which is bound to it by a plain pointer, so that it is destroyed
    // after the report.
    std::unique_ptr<report::MemoryDataSource> rows;
    std::unique_ptr<report::Report> report;
    TF_RelatorioExportar* window = nullptr;
};

TEST_F(ExportWindowTest, SaveButtonFormatAndPathOnTheConsultationBase)
{
    // Chosen before showing, so that index 0 further down proves the reset instead of an untouched
    // initial value.
    window->cxComboFormaExportar->setCurrentIndex(1);
    showActive(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Exportar"));
    EXPECT_EQ(window->B_Localiza->text(), QStringLiteral("&Salvar"));
    EXPECT_EQ(window->B_Localiza->toolTip(), QStringLiteral("Salvar"));
    EXPECT_TRUE(window->B_Localiza->isVisible());
    EXPECT_TRUE(window->B_Sair->isVisible());
    EXPECT_FALSE(window->b_detalhe->isVisible());
    EXPECT_FALSE(window->b_imprime->isVisible());
    EXPECT_FALSE(window->b_grafico->isVisible());
    ASSERT_EQ(window->cxComboFormaExportar->count(), 2);
    EXPECT_EQ(window->cxComboFormaExportar->itemText(0), QStringLiteral("Excel"));
    EXPECT_EQ(window->cxComboFormaExportar->itemText(1), QStringLiteral("PDF"));
    EXPECT_EQ(window->cxComboFormaExportar->currentIndex(), 0) << "showing the window selects Excel";
    EXPECT_EQ(window->size(), QSize(489, 168));
}

TEST_F(ExportWindowTest, AnEmptyPathIsRefusedAndExportsNothing)
{
    showActive(window);
    for (const int format : {0, 1}) {
        messages->clear();
        // Moves the focus elsewhere first; otherwise a focus left on caminho by the previous round
        // would satisfy the check below. Focus also needs an active window, hence showActive
        // above.
        window->cxComboFormaExportar->setFocus();
        save(format, QString());
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].text,
                  QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        EXPECT_EQ(messages->shown()[0].kind, MessageKind::Information);
        EXPECT_EQ(QApplication::focusWidget(), window->caminho);
    }
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(errors.empty());
}

// The PDF's name is the path as typed followed by ".pdf", whatever it ends with.
TEST_F(ExportWindowTest, PdfNameIsThePathFollowedByPdf)
{
    struct Case {
        QString typed;
        QString written;
    };
    // The drive-style names land in the test folder with colon and backslash as part of the file
    // name, which holds on systems where neither is special, such as Linux.
    const std::vector<Case> cases = {
        {QStringLiteral("C:\\rel"), QStringLiteral("C:\\rel.pdf")},
        {QStringLiteral("C:\\rel.pdf"), QStringLiteral("C:\\rel.pdf.pdf")},
        {QStringLiteral("rel"), QStringLiteral("rel.pdf")},
        {QStringLiteral("rel.pdf"), QStringLiteral("rel.pdf.pdf")},
    };
    for (const Case& c : cases) {
        // Without this, the files of earlier cases would show up in the list.
        for (const QString& f : files())
            QFile::remove(f);
        messages->clear();
        save(1, c.typed);
        EXPECT_EQ(files(), QStringList{c.written}) << c.typed.toStdString();
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Relatório exportado com sucesso"));
    }
}

TEST_F(ExportWindowTest, AnExistingPdfAndTheAnswerNoLeaveItAsItWas)
{
    {
        // The enclosing block closes the file, so that its content is on disk before the export
        // looks at it.
        QFile old(QStringLiteral("rel.pdf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    messages->script(MessageButton::No);
    save(1, QStringLiteral("rel"));
    ASSERT_EQ(messages->shown().size(), 1u) << "no message after the answer No";
    EXPECT_EQ(messages->shown()[0].text,
              QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"));
    QFile kept(QStringLiteral("rel.pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("rel.pdf")});
}

// Both exports run on the window's one print-form base: the second workbook holds the data
// sheet and two empty sheets. The path is used as typed, without an extension added.
TEST_F(ExportWindowTest, TwoSpreadsheetExportsFromOneWindow)
{
    // Each export shows one message, which the No scripted beforehand answers.
    messages->script(MessageButton::No);
    save(0, QStringLiteral("primeira"));
    messages->script(MessageButton::No);
    save(0, QStringLiteral("segunda.xlsx"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("primeira"), QStringLiteral("segunda.xlsx")}));
    EXPECT_EQ(sheetNames(readWorkbook(data.file("primeira"))), (std::vector<std::string>{"Relatório", "Sheet2"}));
    const auto book = readWorkbook(data.file("segunda.xlsx"));
    ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Relatório", "Sheet2", "Sheet3"}));
    // The first export ran through the query; finding the first record again here shows that the
    // second one started over from the top.
    EXPECT_EQ(book[0].cells.at("A2").text, "00123");
    EXPECT_EQ(book[0].cells.at("C2").number, 12.0);
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[1].caption, QStringLiteral(".:: Processo Concluído ::."));
}

TEST_F(ExportWindowTest, TheSaveDialogAddsXlsxToANameWithoutExtension)
{
    const QString folder = data.folder.path();
    showActive(window);
    // Must follow showActive, which selects Excel. With PDF selected the suffix is still xlsx, so
    // it does not follow the format.
    window->cxComboFormaExportar->setCurrentIndex(1);
    bool seen = false;
    // Has to be set up before the click, which does not return until the dialog closes.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        seen = true;
        EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xlsx"));
        dialog->setDirectory(folder);
        dialog->selectFile(QStringLiteral("rel"));
        // accept is protected in QFileDialog but public in QDialog; virtual dispatch still reaches
        // the former.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept takes the typed name
        return true;
    });
    window->b_arquivo->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(window->caminho->text(), QDir(folder).filePath(QStringLiteral("rel.xlsx")));
}

TEST_F(ExportWindowTest, ExportarRelatorioShowsTheWindowModallyAndReleasesIt)
{
    TF_Print_Form5 form;
    // The fixture's own window is already counted, so the test compares with this number and not
    // with zero.
    const std::size_t owned = app::application().ownedCount();
    bool seen = false;
    whenModal([&](QWidget* modal) {
        auto* exportWindow = dynamic_cast<TF_RelatorioExportar*>(modal);
        // False keeps the polling going until the right window is up.
        if (!exportWindow)
            return false;
        seen = true;
        EXPECT_EQ(exportWindow->Q_Registro, data.query.get());
        EXPECT_EQ(exportWindow->ppRelatorio, report.get());
        EXPECT_EQ(exportWindow->NumeroTotalColunas, 4);
        EXPECT_TRUE(exportWindow->F_Print_Form5 && exportWindow->F_Print_Form5->isHidden());
        // Ends the modal loop, which lets exportar_relatorio return.
        exportWindow->close();
        return true;
    });
    form.exportar_relatorio(*data.query, *report, 4);
    EXPECT_TRUE(seen);
    EXPECT_EQ(app::application().ownedCount(), owned) << "the window and its print-form base are released";
}

} // namespace
