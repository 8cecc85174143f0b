// The report window on the offscreen platform, on the demo host database: what it shows, the
// keys, the manifest lookup and search, and the view-or-print run.

#include "demo.h"

#include "appframework/application.h"
#include "common/errors.h"
#include "dbaccess/query.h"
#include "demohost/samples.h"
#include "reportengine/viewer.h"
#include "reportframework/preview.h"
#include "reports/r206/window.h"
#include "search/pesquisaglobal5.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace r206::reports {
namespace {

// Drives the real report window through key clicks and button clicks, against a demo database
// whose session company is chosen before the window is built. Tests on the first fixture use a
// subclass that overrides printing and viewing, so a run ends in a list of recorded pages instead
// of a dialog. Tests on the second fixture let the genuine preview open. Since that preview blocks
// inside the click that opens it, they queue a zero-delay timer beforehand, and its callback
// inspects and closes the preview. Results travel back through locals captured by reference, which
// are checked once the click has returned.
void exec(const std::string& sql)
{
    db::Query q;
    q.SQL().setText(sql);
    q.ExecSQL();
}

/// The window with printing and preview replaced by recorders that generate the pages.
class Window : public TF_RRelatorioEmbarqueRastreabilidade_v2 {
public:
    // Snapshot of one run. The pages are held by value, so tests can read them after the run;
    // layout is a bare pointer, used just to tell which of the window's reports was chosen.
    struct Run {
        bool printed = false;
        report::Report* layout = nullptr;
        report::DeviceType device = report::DeviceType::Screen;
        bool allowPrintToFile = false;
        QString region; // lbRomaneio as the run starts
        std::vector<report::Page> pages;
    };
    std::vector<Run> runs;
    // Called after the run has been stored but before the overridden method returns, so the window
    // is still in the middle of its view or print.
    std::function<void()> during; // runs inside a view or print

protected:
    void imprimir(report::Report& relatorio) override { record(true, relatorio); }
    void visualizar(QObject*, report::Report& relatorio) override { record(false, relatorio); }

private:
    void record(bool printed, report::Report& relatorio)
    {
        // Braced initialisers are evaluated from left to right, so the region, device and
        // print-to-file flag are read before generatePages() does its work. They show the state
        // the window had set up by the time it handed the report over.
        Run r{printed,
              &relatorio,
              relatorio.deviceType(),
              relatorio.allowPrintToFile(),
              lbRomaneio->text(),
              relatorio.generatePages()};
        runs.push_back(std::move(r));
        if (during)
            during();
    }
};

/// Where a screenshot goes: R206_SCREENSHOT_DIR (the README's pictures) or the test's folder.
QString screenshotPath(const QString& name)
{
    // A variable that is set but empty counts as unset, and the picture then goes to the current
    // directory.
    const QString dir = qEnvironmentVariable("R206_SCREENSHOT_DIR");
    return QDir(dir.isEmpty() ? QDir::currentPath() : dir).filePath(name);
}

class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::demoDatabase();
        exec("BEGIN NORDA.SET_NLS_PARAMETERS; END;");
        // Must come before the window is constructed, because the window takes its initial company
        // from the session. With 2 set here, the list opens on company 02.
        exec("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(2); END;");
        auto recorder = std::make_unique<app::RecordingMessageService>();
        // The raw pointer is taken before ownership moves to the application. It stays valid until
        // TearDown puts the earlier service back.
        messages_ = recorder.get();
        previous_ = app::application().setMessageService(std::move(recorder));
        // Exceptions that reach the application are collected here, so a test can require that
        // there were none.
        app::application().setOnException([this](const std::exception& e) { errors_.emplace_back(e.what()); });
        w_ = new Window;
        w_->show();
        w_->activateWindow();
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so the
        // window and both application hooks are released.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
    }
    void TearDown() override
    {
        // The window goes first, while the recorder and the exception handler are still installed.
        // The handler captures this fixture, so it has to be cleared before the fixture is
        // destroyed.
        delete w_;
        app::application().setMessageService(std::move(previous_));
        app::application().setOnException({});
    }

    // Collects the product bars over the whole run in page order. A bar printed again at the top
    // of a later page would be listed again, so the size equals the number of products only when
    // no bar repeats.
    std::vector<std::string> bars(const Window::Run& run)
    {
        std::vector<std::string> out;
        for (const auto& p : run.pages)
            for (const auto& t : p.texts())
                if (t.startsWith(QStringLiteral("Produto ")))
                    out.push_back(t.toStdString());
        return out;
    }

    // Leaves the focus in the manifest field. The region lookup belongs to leaving that field, so
    // a test that wants it must press Tab or start a run afterwards.
    void typeManifest(const QString& number)
    {
        w_->edRomaneio->setFocus();
        QTest::keyClicks(w_->edRomaneio, number);
    }

    Window* w_ = nullptr;
    app::RecordingMessageService* messages_ = nullptr;
    std::unique_ptr<app::MessageService> previous_;
    std::vector<std::string> errors_;
};

TEST_F(ReportWindow, ShowsTheUsersCompaniesTheSessionsCompanyAndToday)
{
    EXPECT_EQ(w_->windowTitle(), QStringLiteral("R206 - Relatório de Embarque Rastreabilidade"));
    EXPECT_EQ(w_->size(), QSize(490, 236));
    ASSERT_EQ(w_->DBLookupComboBox1->count(), 3);
    // The list is not in order of company code: index 0 is company 12, index 1 is company 2 and
    // index 2 is company 1. That is why other tests select index 2 to work with company 1.
    EXPECT_EQ(w_->DBLookupComboBox1->itemText(0), QStringLiteral("( 12) Cooperativa Agroindustrial Três Rios"));
    EXPECT_EQ(w_->DBLookupComboBox1->currentText(),
              QStringLiteral("( 02) Frigorífico São João Comercialização de Carnes Ltda"));
    EXPECT_EQ(w_->codigoEmpresa(), 2);
    w_->DBLookupComboBox1->setCurrentIndex(2);
    EXPECT_EQ(w_->codigoEmpresa(), 1) << "the list moves the company query's current row";
    EXPECT_EQ(w_->AdrockDateTimeEdit1->date(), QDate::currentDate());
    EXPECT_EQ(w_->lbRomaneio->text(), QStringLiteral("< Todos >"));
    EXPECT_TRUE(w_->rbOpcaoSIF->isChecked());
    EXPECT_TRUE(w_->EdtRastreabilidade->text().isEmpty());
    EXPECT_EQ(w_->dataEmissaoTexto(), "");
    EXPECT_EQ(w_->DBLookupComboBox1->geometry(), QRect(107, 70, 309, 21));
    EXPECT_EQ(w_->EdtDataEmissao->geometry(), QRect(335, 143, 85, 21));
    EXPECT_EQ(w_->rbOpcaoConferencia->geometry(), QRect(180, 200, 110, 17));
    // The report offers no export: the base's export button stays hidden, without a handler.
    EXPECT_TRUE(w_->B_Exportar->isHidden());
    EXPECT_FALSE(w_->B_Exportar->OnClick);
}

TEST_F(ReportWindow, CaptionsKeepClearOfTheirFields)
{
    // Each caption's text ends a few pixels before the field it names.
    const std::pair<const char*, QWidget*> captions[] = {
        {"Empresa", w_->DBLookupComboBox1},  {"Data Saída", w_->AdrockDateTimeEdit1},
        {"Romaneio", w_->edRomaneio},        {"Rastreabilidade nº:", w_->EdtRastreabilidade},
        {"Emitido em", w_->EdtDataEmissao},  {"Certificado nº:", w_->EdtCertificado},
        {"Modelo Impressão", w_->rbOpcaoSIF}};
    for (const auto& [text, field] : captions) {
        const QLabel* caption = nullptr;
        for (const QLabel* l : w_->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(text))
                caption = l;
        ASSERT_TRUE(caption) << text;
        // Measures where the text ends, not where the label ends, since a label may be wider than
        // its caption. A caption at x = 40 with 50 pixels of text ends at 90, so its field must
        // start at 93 or further right.
        const int textRight = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_LE(textRight + 3, field->x()) << text;
        // Guards the other side: a caption shifted left to clear its field must still begin inside
        // its parent.
        EXPECT_GE(caption->x(), 0) << text;
    }
}

TEST_F(ReportWindow, EnterMovesThroughTheFieldsInTabOrder)
{
    const std::vector<QWidget*> order = {w_->DBLookupComboBox1,  w_->AdrockDateTimeEdit1, w_->edRomaneio,
                                         w_->EdtRastreabilidade, w_->EdtDataEmissao,      w_->EdtCertificado,
                                         w_->rbOpcaoSIF};
    order.front()->setFocus();
    // Seven fields make six steps. The last one, the radio button, only has to receive the focus;
    // no Enter is sent to it.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        ASSERT_TRUE(order[i]->hasFocus()) << i;
        // hasFocus() also holds for a widget whose focus proxy has the focus, so the key is sent
        // to the widget that really holds it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(order[i + 1]->hasFocus()) << "after " << order[i]->objectName().toStdString();
    }
    EXPECT_TRUE(w_->runs.empty()) << "Enter runs no report";
}

TEST_F(ReportWindow, TitleFieldsKeep25Characters)
{
    for (QLineEdit* field : {w_->EdtRastreabilidade, w_->EdtCertificado}) {
        field->setFocus();
        // Types 26 letters; the limit of 25 drops the final Z.
        QTest::keyClicks(field, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        EXPECT_EQ(field->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    }
}

TEST_F(ReportWindow, LeavingTheManifestShowsItsRegion)
{
    typeManifest(QStringLiteral("1003"));
    QTest::keyClick(w_->edRomaneio, Qt::Key_Tab);
    EXPECT_EQ(w_->lbRomaneio->text(), QStringLiteral("Centro-Oeste"));
    // Another company's manifest: the lookup ignores company and date.
    w_->edRomaneio->setFocus();
    w_->edRomaneio->SetValue(3001);
    QTest::keyClick(w_->edRomaneio, Qt::Key_Tab);
    EXPECT_EQ(w_->lbRomaneio->text(), QStringLiteral("Sudeste"));
    // A number no manifest has empties the label; 0 leaves it alone.
    w_->edRomaneio->setFocus();
    w_->edRomaneio->SetValue(777777);
    QTest::keyClick(w_->edRomaneio, Qt::Key_Tab);
    EXPECT_EQ(w_->lbRomaneio->text(), QString());
    // A marker the lookup would not produce. It tells a label left untouched by 0 from one that
    // was emptied, as happened for 777777 just before.
    w_->lbRomaneio->setText(QStringLiteral("x"));
    w_->edRomaneio->setFocus();
    w_->edRomaneio->SetValue(0);
    QTest::keyClick(w_->edRomaneio, Qt::Key_Tab);
    EXPECT_EQ(w_->lbRomaneio->text(), QStringLiteral("x"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ReportWindow, NoRowsShowsTheMessageAndPrintsNothing)
{
    w_->EdtRastreabilidade->setText(QStringLiteral("9"));
    // Three ways to get no rows: no number at all, manifest 1005, and a manifest of a company
    // other than the selected one.
    for (const char* manifest : {"", "1005", "1001"}) { // 1001 belongs to company 1, the list shows 2
        messages_->clear();
        w_->edRomaneio->setFocus();
        // Clears the number from the previous round. For the empty string nothing is typed
        // afterwards, so that round really runs with 0.
        w_->edRomaneio->SetValue(0);
        QTest::keyClicks(w_->edRomaneio, QString::fromLatin1(manifest));
        w_->B_Visualiza->click();
        ASSERT_EQ(messages_->shown().size(), 1u) << manifest;
        EXPECT_EQ(messages_->shown()[0].text, QStringLiteral("Não há dados para a Impressão do Relatório! "));
        EXPECT_EQ(messages_->shown()[0].kind, app::MessageKind::Information);
        EXPECT_TRUE(w_->runs.empty());
        // An aborted run must also leave BotaoClicado false; the next round clicks the same button
        // again.
        EXPECT_FALSE(w_->BotaoClicado());
    }
    EXPECT_TRUE(errors_.empty()) << "a silent abort, no error";
    // The title captions are set all the same.
    EXPECT_EQ(w_->Relatorios.RB_Relatorio->label("ppLabelRstrebilidade").caption,
              "RELATÓRIO DE RASTREABILIDADE nº9, emitido em ");
}

TEST_F(ReportWindow, ATitleWithAControlCharacterIsRefusedWithAMessage)
{
    typeManifest(QStringLiteral("1003"));
    const struct {
        QLineEdit* field;
        QString text;
    } cases[] = {
        {w_->EdtRastreabilidade, QStringLiteral("12\n2026")},
        {w_->EdtCertificado, QStringLiteral("CSI\t9")},
        {w_->EdtCertificado, QStringLiteral("CSI \u202E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        messages_->clear();
        // Both titles get acceptable text first, so each round has exactly one refused field and
        // nothing carries over from the round before.
        w_->EdtRastreabilidade->setText(QStringLiteral("Nº 12/2026"));
        w_->EdtCertificado->setText(QStringLiteral("CSI-9"));
        c.field->setText(c.text);
        w_->B_Visualiza->click();
        // The list still shows company 2, for which manifest 1003 has no rows. A single message,
        // and that one a warning, shows that the title is refused before the window gets as far as
        // reporting missing data.
        ASSERT_EQ(messages_->shown().size(), 1u);
        EXPECT_TRUE(messages_->shown()[0].text.contains(QStringLiteral("caracteres de controle")));
        EXPECT_EQ(messages_->shown()[0].kind, app::MessageKind::Warning);
        EXPECT_TRUE(w_->runs.empty());
        EXPECT_FALSE(w_->BotaoClicado());
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ReportWindow, ViewAndPrintRunTheChosenLayout)
{
    w_->DBLookupComboBox1->setCurrentIndex(2); // Norda Alimentos
    typeManifest(QStringLiteral("1003"));
    w_->EdtRastreabilidade->setText(QStringLiteral("123/2025"));
    w_->EdtDataEmissao->setText(QStringLiteral("05/03/2025"));
    w_->EdtCertificado->setText(QStringLiteral("CSI-77"));
    // click() called from code does not move the focus, so the manifest field is still active when
    // the run starts. The region recorded in the run therefore proves that the window itself
    // performs the field's exit step.
    w_->edRomaneio->setFocus();
    w_->B_Visualiza->click(); // the manifest was typed but not left
    ASSERT_EQ(w_->runs.size(), 1u);
    // Refers to an element of the runs vector. The second run appends to that vector and may move
    // its elements, so this reference must not be used after the print click below.
    const auto& view = w_->runs[0];
    EXPECT_FALSE(view.printed);
    EXPECT_EQ(view.layout, w_->Relatorios.RB_Relatorio.get());
    EXPECT_EQ(view.device, report::DeviceType::Screen);
    EXPECT_EQ(view.region, QStringLiteral("Centro-Oeste")) << "the field's exit ran before the report";
    EXPECT_EQ(bars(view).front(), "Produto 1: CARNE BOVINA SEM OSSO CONGELADA - ALCATRA");
    EXPECT_EQ(bars(view).size(), 4u);
    const auto texts = view.pages.at(0).texts();
    auto has = [&](const QString& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
    EXPECT_TRUE(has(QStringLiteral("RELATÓRIO DE RASTREABILIDADE nº123/2025, emitido em 05/03/2025")));
    EXPECT_TRUE(has(QStringLiteral("1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CSI-77")));

    w_->rbOpcaoConferencia->setChecked(true);
    w_->B_Imprime->click();
    ASSERT_EQ(w_->runs.size(), 2u);
    const auto& print = w_->runs[1];
    EXPECT_TRUE(print.printed);
    EXPECT_EQ(print.layout, w_->Relatorios.rb_conferencia.get());
    EXPECT_EQ(w_->Relatorio, w_->Relatorios.rb_conferencia.get());
    EXPECT_EQ(print.device, report::DeviceType::Printer);
    EXPECT_TRUE(print.allowPrintToFile);
    // Numbering starts at 1 again although the view before it had already counted four products,
    // so the counter does not carry over between runs.
    EXPECT_EQ(bars(print), std::vector<std::string>({"Produto 1: CARNE BOVINA SEM OSSO CONGELADA - ALCATRA",
                                                     "Produto 2: CARNE BOVINA SEM OSSO CONGELADA - PICANHA",
                                                     "Produto 3: MIÚDO BOVINO CONGELADO - FÍGADO",
                                                     "Produto 4: CARNE BOVINA INDUSTRIAL CONGELADA"}));
    EXPECT_TRUE(messages_->shown().empty());
}

TEST_F(ReportWindow, ASecondClickDuringARunIsIgnored)
{
    w_->DBLookupComboBox1->setCurrentIndex(2);
    typeManifest(QStringLiteral("1001"));
    int nested = 0;
    w_->during = [&] {
        ++nested;
        w_->during = nullptr;
        w_->B_Imprime->click(); // while the view runs
        w_->B_Visualiza->click();
    };
    w_->B_Visualiza->click();
    // Without this check the test could pass although the two inner clicks were never made.
    EXPECT_EQ(nested, 1);
    // The one entry is the outer view, stored before the inner clicks were made. Neither click
    // adds a run, an error or a message.
    EXPECT_EQ(w_->runs.size(), 1u);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(messages_->shown().empty());
    // Once the run is over the next click runs.
    w_->B_Imprime->click();
    EXPECT_EQ(w_->runs.size(), 2u);
}

TEST_F(ReportWindow, F3SearchesTheDaysManifestsAndShowsTheRegionAtOnce)
{
    w_->DBLookupComboBox1->setCurrentIndex(2);
    w_->AdrockDateTimeEdit1->setDate(QDate::fromString(QStringLiteral("05/03/2025"), QStringLiteral("dd/MM/yyyy")));
    // The date goes into the SQL as day/month/year text, so this is 5 March. The match is literal,
    // including the two blanks before "and".
    EXPECT_NE(w_->sqlPesquisaRomaneio().find("r.data_saida = '05/03/2025'  and r.codigo_empresa = 1"),
              std::string::npos)
        << w_->sqlPesquisaRomaneio();
    std::vector<QString> offered;
    // The search dialog runs its own event loop inside the F3 key click. The timer is queued first
    // and fires within that loop; queued after the key click, it would come too late to accept the
    // dialog.
    QTimer::singleShot(0, [&] {
        auto& dialog = w_->pesquisa();
        // If no dialog came up, the offered list stays empty and the assertion after the key click
        // fails.
        if (!dialog.isVisible())
            return;
        const auto* model = dialog.findChild<QAbstractItemView*>() ? dialog.findChild<QAbstractItemView*>()->model()
                                                                   : nullptr;
        for (int r = 0; model && r < model->rowCount(); ++r)
            offered.push_back(model->index(r, 0).data().toString());
        dialog.B_OKClick(); // the first row
    });
    w_->edRomaneio->setFocus();
    QTest::keyClick(w_->edRomaneio, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.size(), 6u) << "company 1's manifests leaving that day: 1001 to 1005 and the scale one";
    EXPECT_EQ(w_->edRomaneio->Value(), offered.front().remove(QLatin1Char('.')).toDouble());
    EXPECT_NE(w_->lbRomaneio->text(), QStringLiteral("< Todos >")) << "the region shows before the field is left";
    EXPECT_TRUE(errors_.empty()) << (errors_.empty() ? "" : errors_.front());
}

// The report window on the demo database, company 1, shown and active with a manifest typed in
// its field: where the preview tests start.
class ReportWindowPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::demoDatabase();
        exec("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(1); END;");
    }

    // Returns void because ASSERT_TRUE needs that, and a failed assertion leaves only this helper.
    // Callers therefore wrap it in ASSERT_NO_FATAL_FAILURE, so that they stop too.
    void open(const QString& manifest)
    {
        w = new TF_RRelatorioEmbarqueRastreabilidade_v2;
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->edRomaneio->setFocus();
        QTest::keyClicks(w->edRomaneio, manifest);
    }

    // The fixture has no TearDown that frees the window; each test deletes it at the point where
    // it has finished with it.
    TF_RRelatorioEmbarqueRastreabilidade_v2* w = nullptr;
};

TEST_F(ReportWindowPreview, ViewOpensThePreviewWithTheGeneratedReport)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1004")));
    int pages = 0;
    bool generated = false;
    QString firstBar;
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<reportframework::TF_Preview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        QTest::qWait(50);
        // Read before finishGeneration(), so it reflects what opening the preview started by
        // itself.
        generated = preview->Executed();
        preview->ppViewer1->finishGeneration();
        pages = preview->ppViewer1->pageCount();
        if (const auto* page = preview->ppViewer1->currentPage())
            for (const auto& t : page->texts())
                if (firstBar.isEmpty() && t.startsWith(QStringLiteral("Produto ")))
                    firstBar = t;
        // Closes the modal preview, which lets the click on B_Visualiza below return.
        preview->B_Sair->click();
    });
    w->B_Visualiza->click();
    EXPECT_TRUE(generated);
    EXPECT_GE(pages, 3);
    EXPECT_TRUE(firstBar.startsWith(QStringLiteral("Produto 1: "))) << firstBar.toStdString();
    EXPECT_FALSE(w->BotaoClicado());
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the preview is closed and released";
    delete w;
}

TEST_F(ReportWindowPreview, ScreenshotAndItsOwner)
{
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1003")));
    w->EdtRastreabilidade->setText(QStringLiteral("1003/2025"));
    w->EdtDataEmissao->setText(QStringLiteral("05/03/2025"));
    w->EdtCertificado->setText(QStringLiteral("CSI-1003"));
    QWindow* owner = nullptr;
    bool saved = false, searched = false;
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<reportframework::TF_Preview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // The owner is read while the preview exists. The comparison after the run is still valid,
        // because the expected owner is the report window's own handle and that window is deleted
        // last.
        owner = preview->windowHandle() ? preview->windowHandle()->transientParent() : nullptr;
        preview->ppViewer1->finishGeneration();
        preview->resize(900, 700);
        QTest::qWait(50);
        saved = preview->grab().toImage().save(screenshotPath(QStringLiteral("preview.png")));
        // The same preview with the page thumbnails and a search: the find bar, the marks
        // over the hits on the page and the count.
        preview->B_Miniaturas->click();
        preview->ShowFindBar();
        QTest::keyClicks(preview->E_Busca, QStringLiteral("produto"));
        // Waits up to five seconds while events are processed, so that the search can complete. If
        // it does not, the && below skips the second picture and the test fails.
        const bool complete = QTest::qWaitFor([&] { return preview->findComplete(); }, 5000);
        preview->FindNext();
        QTest::qWait(50);
        searched = complete && preview->grab().toImage().save(screenshotPath(QStringLiteral("preview_find.png")));
        preview->B_Sair->click();
    });
    w->B_Visualiza->click();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(searched);
    EXPECT_EQ(owner, w->windowHandle()) << "the preview stays above the report window";
    // Window activation arrives through events, so the focus is awaited for up to two seconds
    // instead of being checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 2000))
        << "closing the preview gives the focus back to the report window";
    delete w;
}

TEST_F(ReportWindowPreview, ThePrintDialogOffersTheArchiveWhichTheViewerReadsBack)
{
    // The documents folder of a user of our own, so that "ReportArchive.raf" lands in it.
    testing::TempDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    // A desktop's user-dirs.dirs in the configuration folder can place the documents folder
    // elsewhere, so that folder is replaced along with HOME.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.file("config")));
    std::filesystem::create_directories(home.file("Documents"));
    const std::string archive = home.file("Documents/ReportArchive.raf");
    auto recorder = std::make_unique<app::RecordingMessageService>();
    const auto* messages = recorder.get();
    auto previous = app::application().setMessageService(std::move(recorder));

    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("1004")));
    w->EdtRastreabilidade->setText(QStringLiteral("1004/2025"));
    w->EdtDataEmissao->setText(QStringLiteral("05/03/2025"));
    w->EdtCertificado->setText(QStringLiteral("CSI-1004"));
    QString offered, title;
    int previewPages = 0;
    QTimer::singleShot(0, [&] {
        auto* preview = dynamic_cast<reportframework::TF_Preview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        QTest::qWait(50);
        preview->ppViewer1->finishGeneration();
        previewPages = preview->ppViewer1->pageCount();
        // The print dialog comes up once the report has been generated again.
        auto* poll = new QTimer(preview);
        // The print dialog blocks inside the click on B_Imprime, so it has to be handled from a
        // timer running in its event loop. The preview is itself modal, so a tick acts only on a
        // dialog that has a button box. The local pointer poll is captured by value because this
        // callback outlives the block that declares it.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->findChild<QDialogButtonBox*>())
                return;
            // Stopped before the dialog is touched, so that no later tick handles it a second
            // time.
            poll->stop();
            title = dialog->windowTitle();
            auto* choice = dialog->findChild<QCheckBox*>(QStringLiteral("archiveChoice"));
            if (auto* where = dialog->findChild<QLabel*>(QStringLiteral("archivePath")))
                offered = where->text();
            if (choice)
                choice->setChecked(true);
            dialog->accept();
        });
        // Must be running before the click on the next line, which returns only when the print
        // dialog is done.
        poll->start(20);
        preview->B_Imprime->click();
        preview->B_Sair->click();
    });
    w->B_Visualiza->click();
    delete w;
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // Checked before the earlier service is put back, since that replaces the recorder that
    // messages points into.
    EXPECT_TRUE(messages->shown().empty()) << messages->shown().front().text.toStdString();
    app::application().setMessageService(std::move(previous));

    // Qt's own caption, in the windows' language (Portuguese), while no translation file is
    // installed.
    EXPECT_EQ(title, "Imprimir");
    EXPECT_EQ(offered.toStdString(), archive);
    ASSERT_TRUE(std::filesystem::exists(archive)) << "nothing archived";
    EXPECT_GE(previewPages, 3);

    // `r206 view` reads the archive back; its pages are those a direct run prints.
    const std::string cli(R206_CLI_PATH);
    int status = -1;
    testing::runProgram(cli + " view '" + archive + "' --pdf '" + home.file("viewed.pdf") + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    // Repeats the manifest, report number, date and certificate entered in the window above. The
    // final comparison covers the full text, so a value changed in one place must be changed in
    // the other.
    testing::runProgram(cli + " report --db '" + testing::demoDatabase().path()
                            + "' --company 1 --manifest 1004 --report-number 1004/2025 --issue-date 05/03/2025"
                              " --certificate CSI-1004 --pdf '"
                            + home.file("direct.pdf") + "' 2>&1",
                        &status);
    EXPECT_EQ(status, 0);
    const std::string viewed = testing::runProgram("pdftotext -layout '" + home.file("viewed.pdf") + "' -");
    const std::string direct = testing::runProgram("pdftotext -layout '" + home.file("direct.pdf") + "' -");
    EXPECT_NE(viewed.find("Produto 1: "), std::string::npos);
    // pdftotext ends each page with a form feed, so counting them gives the page count of the
    // archived report, which must match the preview's.
    EXPECT_EQ(std::count(viewed.begin(), viewed.end(), '\f'), previewPages);
    EXPECT_EQ(viewed, direct);
}

TEST_F(ReportWindow, Screenshot)
{
    w_->DBLookupComboBox1->setCurrentIndex(2);
    typeManifest(QStringLiteral("1001"));
    QTest::keyClick(w_->edRomaneio, Qt::Key_Tab);
    w_->EdtRastreabilidade->setText(QStringLiteral("123/2025"));
    const QImage shot = w_->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(490, 236));
    const QString path = screenshotPath(QStringLiteral("report_window.png"));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

} // namespace
} // namespace r206::reports
