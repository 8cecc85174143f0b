#include "errors/inconsistencia.h"

#include "appframework/application.h"
#include "appframework/guard.h"
#include "appframework/modal.h"
#include "controls/gridtexts.h"
#include "errors/erro.h"
#include "reportengine/report.h"
#include "reportframework/enterkey.h"
#include "reportframework/formstyle.h"
#include "session/queryhelpers.h"

#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>

static void initInconsistencyLayoutResources()
{
    Q_INIT_RESOURCE(inconsistencia_layouts);
}

namespace r206::errors {

namespace {

const QString kCaption = QStringLiteral("Inconsistências Contábeis");
const QString kLayout = QStringLiteral(":/errors/layouts/relatorio_inconsistencia.json");

// The grid's look: light blue headers and footer, thin blue-grey lines.
const QColor kLine(158, 182, 206);
const QColor kHeaderTop(249, 252, 253);
const QColor kHeaderBottom(211, 219, 233);
const QColor kFooter(221, 231, 245);
const QColor kGridLine(213, 221, 235);

void loadLayoutResources()
{
    static const bool done = [] {
        initInconsistencyLayoutResources();
        return true;
    }();
    (void)done;
}

} // namespace

/// The grid's footer: one cell under each column, following the header's sections; the
/// first cell holds the row count.
class InconsistencyFooter final : public QWidget {
public:
    InconsistencyFooter(QTableView* view, QWidget* parent) : QWidget(parent), view_(view)
    {
        setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
        setFixedHeight(QFontMetrics(font()).height() + 10);
        auto* header = view->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), kFooter);
        p.setPen(kLine);
        p.drawLine(0, 0, width() - 1, 0);
        const QHeaderView* header = view_->horizontalHeader();
        const int origin = view_->viewport()->x() + view_->frameWidth() - 1;
        for (int section = 0; section < header->count(); ++section) {
            const int x = origin + header->sectionViewportPosition(section);
            const QRect cell(x + 2, 3, header->sectionSize(section) - 4, height() - 6);
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.setPen(kLine);
            p.setBrush(Qt::white);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            if (section == 0 && !text.isEmpty()) {
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
    }

private:
    QTableView* view_;
};

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(885, 560);

    ToolButton1 = Panel_ToolBar->addDivider(QStringLiteral("ToolButton1"));
    B_Imprime = new reportframework::TSpeedButton;
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    reportframework::styleToolButton(B_Imprime, QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                                     reportframework::Picture::Print);
    Panel_ToolBar->addControl(B_Imprime);
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };

    // The grid fills the window below the toolbar, its footer under it.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("cxGrid1Panel"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    cxGrid1 = new QTableView(body);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setProperty(reportframework::kPackGridProperty, true);
    DS_Inconsistencia = new InconsistencyModel(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    cxGrid1->setModel(DS_Inconsistencia);
    showNoDataText(cxGrid1);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setWordWrap(false);
    cxGrid1->setTextElideMode(Qt::ElideRight);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    cxGrid1->setGridStyle(Qt::SolidLine);
    auto* header = cxGrid1->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    const auto& columns = inconsistencyColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            header->resizeSection(static_cast<int>(c), columns[c].width);
    cxGrid1->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: %1; background: white; border: 1px solid %2; }"
                       "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %3, "
                       "stop:1 %4); border: none; border-right: 1px solid %2; border-bottom: 1px solid %2; "
                       "padding: 3px 2px; color: black; }")
            .arg(kGridLine.name(), kLine.name(), kHeaderTop.name(), kHeaderBottom.name()));
    column->addWidget(cxGrid1, 1);
    footer_ = new InconsistencyFooter(cxGrid1, body);
    column->addWidget(footer_);

    // In place of the base's stretch under the toolbar.
    formLayout()->insertWidget(1, body, 1);
    for (int i = formLayout()->count() - 1; i > 1; --i)
        if (QLayoutItem* item = formLayout()->itemAt(i); item->spacerItem())
            delete formLayout()->takeAt(i);

    Q_Inconsistencia.SQL().clear();
    for (const std::string& line : inconsistenciaLines())
        Q_Inconsistencia.SQL().add(line);
    Q_Inconsistencia.AfterOpen = [this](db::Query& query) {
        DS_Inconsistencia->load(query);
        footer_->text = DS_Inconsistencia->total();
        footer_->update();
    };

    loadLayoutResources();
    Relatorio = report::Report::load(kLayout);
    Relatorio->setDataSource(&Q_Relatorio);
    Relatorio->setBeforePrint([this] { RelatorioBeforePrint(); });

    Q_Inconsistencia.Open();
    app::runGuarded([this] { FormCreate(); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    Q_Inconsistencia.AfterOpen = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = QString::fromStdString(session::NomeEmpresa(session::EmpresaAtual().toDouble()));
    const std::string inicio = shortDate(session::DataHoraServidor());
    const std::string fim = shortDate(session::DataHoraServidor());
    sPeriodoContabil = QString::fromStdString(inicio + " a " + fim);
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    Relatorio->label("pplbEmpresa").setCaption(sEmpresaContabil.toStdString());
    Relatorio->label("pplbPeriodo").setCaption(sPeriodoContabil.toStdString());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    Relatorio->setDeviceType(report::DeviceType::Printer);
    Relatorio->print(this);
}

QString TF_ProcessarContabilizacaoInconsistencia::footerText() const
{
    return footer_->text;
}

namespace {

// Batch runs: the rows as the grid shows them, one per line, then the count.
void writeUnattended(const TF_ProcessarContabilizacaoInconsistencia& window)
{
    const InconsistencyModel& rows = *window.DS_Inconsistencia;
    std::fprintf(stderr, "r206: %s\n", kCaption.toUtf8().constData());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columnCount(); ++c)
            cells << rows.text(r, c);
        std::fprintf(stderr, "%s\n", cells.join(QLatin1Char('\t')).toUtf8().constData());
    }
    std::fprintf(stderr, "%s\n", rows.total().toUtf8().constData());
}

} // namespace

void ProcessarContabilizacaoInconsistencia(bool unattended)
{
    QPointer<TF_ProcessarContabilizacaoInconsistencia> window;
    // Released once pending events are handled, also when showing failed.
    struct Release {
        QPointer<TF_ProcessarContabilizacaoInconsistencia>& window;
        ~Release()
        {
            if (window)
                app::application().releaseLater(window.data());
        }
    } release{window};

    window = app::application().create<TF_ProcessarContabilizacaoInconsistencia>();
    window->Q_Inconsistencia.Close();
    window->Q_Inconsistencia.Open();
    if (window->Q_Inconsistencia.IsEmpty())
        return;
    if (unattended)
        writeUnattended(*window);
    else
        app::showModal(window.data());
}

void installInconsistencyReport()
{
    TF_Erro::setInconsistencyReport([] { ProcessarContabilizacaoInconsistencia(F_Erro && F_Erro->unattended); });
}

} // namespace r206::errors
