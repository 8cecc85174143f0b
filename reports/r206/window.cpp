/*
 * Fills the company list, finds a manifest and its sales region, and runs one of two report
 * layouts. FormShow loads the companies, and DBLookupComboBox1Change then keeps the cursor of
 * Q_Empresa on the company shown, so codigoEmpresa reads the code from that row and not from the
 * list. A manifest picked in the search and a number typed by hand both go through edRomaneioExit,
 * which writes the region label. B_ImprimeClick checks the titles, opens the data set and prints
 * or previews, leaving with Abort when it cannot go on.
 */
#include "reports/r206/window.h"

#include "appframework/application.h"
#include "appframework/guard.h"
#include "appframework/messages.h"
#include "appframework/pictures.h"
#include "appframework/waitcursor.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "controls/calendarpopup.h"
#include "reports/r206/statements.h"
#include "search/pesquisaglobal5.h"
#include "session/queryhelpers.h"
#include "ui_window.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace;
// lupa() calls this wrapper from inside r206::reports.
static void initR206Pictures()
{
    Q_INIT_RESOURCE(r206_pictures);
}

namespace r206::reports {

namespace {

/// The search button's picture: a magnifying glass, drawn at twice the size it is shown.
QIcon lupa()
{
    // A static local is initialised once, on the first call, so later calls skip the registration.
    // It comes before the picture is requested because the picture's path lies in that resource.
    static const bool loaded = [] {
        initR206Pictures();
        return true;
    }();
    (void)loaded;
    return QIcon(app::picture(QStringLiteral(":/r206/pictures/lupa.svg"), QSize(32, 32)));
}

} // namespace

TF_RRelatorioEmbarqueRastreabilidade_v2::TF_RRelatorioEmbarqueRastreabilidade_v2(QWidget* parent)
    : TF_Print_Form5(parent), Q_Empresa("Data_Base"), Relatorios("Data_Base")
{
    setObjectName(QStringLiteral("F_RRelatorioEmbarqueRastreabilidade_v2"));
    const QString caption = QString::fromUtf8(kCaption);
    siLang_F_Print_Form5->setItem({}, "windowTitle", {caption, caption, caption});
    Ui::TF_RRelatorioEmbarqueRastreabilidade_v2 form;
    // The form object goes away when the constructor returns, but the widgets it creates belong to
    // the window, so the copied pointers stay valid. They must be set before the connections below
    // use them.
    form.setupUi(this);
    DBLookupComboBox1 = form.DBLookupComboBox1;
    AdrockDateTimeEdit1 = form.AdrockDateTimeEdit1;
    edRomaneio = form.edRomaneio;
    EdtRastreabilidade = form.EdtRastreabilidade;
    EdtDataEmissao = form.EdtDataEmissao;
    EdtCertificado = form.EdtCertificado;
    rbOpcaoSIF = form.rbOpcaoSIF;
    rbOpcaoConferencia = form.rbOpcaoConferencia;
    b_romaneio = form.b_romaneio;
    lbRomaneio = form.lbRomaneio;

    useCalendarPopup(AdrockDateTimeEdit1); // calendar drop-down with the Today button
    edRomaneio->SetDecimals(0);
    edRomaneio->SetShowSeparator(true);
    edRomaneio->SetAlignment(NumAlignment::Right);
    b_romaneio->setIcon(lupa());

    prepareEmpresa(Q_Empresa);

    app::connectGuarded(b_romaneio, &QToolButton::clicked, this, [this] { b_romaneioClick(b_romaneio); });
    app::connectGuarded(DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
                        [this](int index) { DBLookupComboBox1Change(index); });
    edRomaneio->OnExit = [this](TNumEdit& sender) { app::runGuarded([&] { edRomaneioExit(&sender); }); };
    edRomaneio->installEventFilter(this);

    // Both toolbar buttons run the same handler; the base guards it.
    B_Visualiza->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    FormCreate();
}

TF_RRelatorioEmbarqueRastreabilidade_v2::~TF_RRelatorioEmbarqueRastreabilidade_v2() = default;

void TF_RRelatorioEmbarqueRastreabilidade_v2::FormShow()
{
    TF_Print_Form5::FormShow();
    {
        app::WaitCursor wait;
        Q_Empresa.Close();
        Q_Empresa.Open();
    }
    // Filling the list changes its current index, which would run DBLookupComboBox1Change and move
    // Q_Empresa while the loop is walking it.
    const QSignalBlocker block(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next())
        DBLookupComboBox1->addItem(QString::fromStdString(Q_Empresa.FieldByName("razao_social").AsString()),
                                   Q_Empresa.FieldByName("codigo_empresa").AsFloat());
    // The session's company; a company the list does not hold leaves the list empty.
    const Variant atual = session::EmpresaAtual();
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(atual.isNull() ? 0.0 : atual.toDouble()));
    // Signals are blocked, so the handler is called by hand. It brings Q_Empresa back from the
    // end, where the loop left it, to the chosen company. With index -1 it returns at once, and
    // codigoEmpresa then gives 0.
    DBLookupComboBox1Change(DBLookupComboBox1->currentIndex());
    AdrockDateTimeEdit1->setDate(QDate::currentDate());
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::DBLookupComboBox1Change(int index)
{
    // The list keeps Q_Empresa's current row on the company shown.
    if (!Q_Empresa.Active() || index < 0)
        return;
    // The list was filled in row order, so the index counts rows: index 2 means First and then two
    // calls of Next, which lands on the third row.
    Q_Empresa.First();
    for (int i = 0; i < index && !Q_Empresa.Eof(); ++i)
        Q_Empresa.Next();
}

double TF_RRelatorioEmbarqueRastreabilidade_v2::codigoEmpresa()
{
    if (!Q_Empresa.Active() || Q_Empresa.IsEmpty() || Q_Empresa.Eof() || DBLookupComboBox1->currentIndex() < 0)
        return 0;
    return Q_Empresa.FieldByName("codigo_empresa").AsFloat();
}

std::string TF_RRelatorioEmbarqueRastreabilidade_v2::dataEmissaoTexto() const
{
    return EdtDataEmissao->dateText().toStdString();
}

std::string TF_RRelatorioEmbarqueRastreabilidade_v2::sqlPesquisaRomaneio()
{
    const std::string saida = AdrockDateTimeEdit1->text().toStdString();
    std::string quoted;
    // Quotes are doubled so that the text stays inside its SQL literal: a'b becomes a''b.
    for (char c : saida) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    const double empresa = codigoEmpresa();
    return std::string("select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome "
                       "\"Região de Venda\" from norda_ven.romaneio r, norda_fin.regiao_venda re where "
                       "r.sequencial_regiao_venda = re.sequencial_regiao_venda   and r.data_saida = ")
           + "'" + quoted + "'" + "  and r.codigo_empresa = " + floatToText(empresa);
}

search::TF_PesquisaGlobal5& TF_RRelatorioEmbarqueRastreabilidade_v2::pesquisa()
{
    // The shared dialog is looked up on each call, so one loaded later takes over from the
    // window's own. The own one is created at the first need and kept for later searches.
    if (search::F_PesquisaGlobal5)
        return *search::F_PesquisaGlobal5;
    if (!ownSearch_)
        ownSearch_ = new search::TF_PesquisaGlobal5(this);
    return *ownSearch_;
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::b_romaneioClick(QObject*)
{
    edRomaneio->setFocus();
    const Variant romaneio = pesquisa().Open(sqlPesquisaRomaneio(), 1, 1, 1, search::pgWordSearch, "");
    if (romaneio.isNull())
        return;
    edRomaneio->SetValue(static_cast<long double>(romaneio.toDouble()));
    // Calls the exit handler directly, so the region appears at once and not when the focus leaves
    // the field.
    edRomaneioExit(edRomaneio);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::edRomaneioKeyDown(QObject*, int Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3)
        b_romaneio->click();
}

bool TF_RRelatorioEmbarqueRastreabilidade_v2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edRomaneio && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F3) {
            edRomaneioKeyDown(edRomaneio, key->key(), key->modifiers());
            return true;
        }
    }
    return TF_Print_Form5::eventFilter(watched, event);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::edRomaneioExit(QObject*)
{
    const long double romaneio = edRomaneio->Value();
    // Zero counts as no manifest, so no lookup is made.
    if (romaneio == 0)
        return;
    const Variant regiao = session::BuscaValor(
        "norda_ven.romaneio ro, norda_fin.regiao_venda rv", "rv.nome", "ro.sequencial_romaneio",
        "rv.sequencial_regiao_venda = ro.sequencial_regiao_venda", Variant(static_cast<std::int64_t>(romaneio)));
    lbRomaneio->setText(regiao.isNull() ? QString() : QString::fromStdString(regiao.toString()));
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::B_ImprimeClick(QObject* Sender)
{
    TF_Print_Form5::B_ImprimeClick(Sender);
    if (tituloTemControle(EdtRastreabilidade->text().toStdString())
        || tituloTemControle(EdtCertificado->text().toStdString())) {
        app::messageDlg(QString::fromUtf8(kTituloComControle), app::MessageKind::Warning, app::MessageButton::Ok);
        // The user has already seen the message; Abort ends the run before the data set is
        // touched.
        throw Abort();
    }
    Relatorio = rbOpcaoSIF->isChecked() ? Relatorios.RB_Relatorio.get() : Relatorios.rb_conferencia.get();
    // The data set is read once, forward-only, as the pages are laid out (its rows fetched on
    // a second thread): memory does not grow with the rows. It is closed when the run ends,
    // which frees the connection for the window's other queries also when the preview
    // closes before its last page.
    db::Query& dados = Relatorios.Q_RelatorioEmbarque;
    // The query is closed before its reading mode changes, and abrir comes after both settings so
    // that the run uses them.
    dados.Close();
    dados.UniDirectional = true;
    dados.ReadAhead = true;
    // A destructor does the closing, so it also happens when the Abort below or an error leaves
    // this method early.
    struct Fecha {
        db::Query& q;
        ~Fecha() { q.Close(); }
    } fecha{dados};
    bool temDados = false;
    {
        // The inner block ends the wait cursor before a message, the print dialog or the preview
        // appears.
        app::WaitCursor wait;
        temDados = Relatorios.abrir(codigoEmpresa(), static_cast<double>(edRomaneio->Value()));
    }
    // The titles have to be in place before printing or previewing lays out the pages.
    Relatorios.definirTitulos(EdtRastreabilidade->text().toStdString(), dataEmissaoTexto(),
                              EdtCertificado->text().toStdString());
    if (!temDados) {
        app::messageDlg(QString::fromUtf8(kSemDados), app::MessageKind::Information, app::MessageButton::Ok);
        throw Abort();
    }
    // A sender other than B_Imprime leads to the preview.
    if (Sender == B_Imprime) {
        Relatorio->setAllowPrintToFile(true);
        Relatorio->setDeviceType(report::DeviceType::Printer);
        imprimir(*Relatorio);
    } else {
        Relatorio->setDeviceType(report::DeviceType::Screen);
        // The data set is closed soon after this call returns, so a replacement for visualizar
        // must have finished reading the rows by then. The same holds for imprimir.
        visualizar(Sender, *Relatorio);
    }
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::imprimir(report::Report& relatorio)
{
    relatorio.print(this);
}

void TF_RRelatorioEmbarqueRastreabilidade_v2::visualizar(QObject* Sender, report::Report& relatorio)
{
    Preview(Sender, &relatorio);
}

} // namespace r206::reports
