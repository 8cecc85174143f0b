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
#include "ui_inconsistencia.h"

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

// The footer's look, beside the grid's in the form (inconsistencia.ui): a light blue ground,
// thin blue-grey lines.
const QColor kLine(158, 182, 206);
const QColor kFooter(221, 231, 245);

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
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    Ui::TF_ProcessarContabilizacaoInconsistencia form;
    form.setupUi(this);
    ToolButton1 = form.ToolButton1;
    B_Imprime = form.B_Imprime;
    Panel_ToolBar->addControl(form.InconsistenciaButtons);
    B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };

    // The grid fills the window below the toolbar, its footer under it.
    cxGrid1 = form.cxGrid1;
    DS_Inconsistencia = new InconsistencyModel(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    cxGrid1->setModel(DS_Inconsistencia);
    showNoDataText(cxGrid1);
    // Row height and header alignment are not form properties: the rows follow the font.
    cxGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const auto& columns = inconsistencyColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            cxGrid1->horizontalHeader()->resizeSection(static_cast<int>(c), columns[c].width);
    // The footer follows the grid's columns; its height, the font's.
    footer_ = new InconsistencyFooter(cxGrid1, form.cxGrid1Panel);
    form.cxGrid1Column->addWidget(footer_);

    // In place of the base's stretch under the toolbar.
    formLayout()->insertWidget(1, form.cxGrid1Panel, 1);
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
