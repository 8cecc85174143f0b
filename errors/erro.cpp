#include "errors/erro.h"

#include "appframework/modal.h"
#include "appframework/pictures.h"
#include "ui_erro.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cstdio>

static void initErrorPictures()
{
    Q_INIT_RESOURCE(errors_pictures);
}

namespace r206::errors {

constinit app::InstanceSlot<TF_Erro> F_Erro;

namespace {

InconsistencyReport& inconsistencyReport()
{
    static InconsistencyReport report;
    return report;
}

// The pictures: the white panel framed in blue with the blue NORDA band down its left third
// (a raster picture: its lettering must stay as the font draws it), and the blue round sign
// with the white exclamation mark.
QPixmap errorPicture(const char* name, QSize size)
{
    static const bool loaded = [] {
        initErrorPictures();
        return true;
    }();
    (void)loaded;
    return app::picture(QStringLiteral(":/errors/pictures/") + QLatin1String(name), size);
}

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : app::GuardedDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    Ui::TF_Erro form;
    form.setupUi(this);
    Image1 = form.Image1;
    Image2 = form.Image2;
    Memo1 = form.Memo1;
    SpeedButton1 = form.SpeedButton1;
    Copiarinformaestcnicas1 = form.Copiarinformaestcnicas1;
    Fechar1 = form.Fechar1;
    Image1->setPixmap(errorPicture("background.png", Image1->size()));
    Image2->setPixmap(errorPicture("exclamation.svg", Image2->size()));

    // Enter is handled by the text's key filter; the menu only shows it.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Copiarinformaestcnicas1);
    PopupMenu1->addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });

    app::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    app::connectGuarded(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    app::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this, &TF_Erro::Copiarinformaestcnicas1Click);
    Memo1->installEventFilter(this);
    setFocusProxy(Memo1);
}

void TF_Erro::setInconsistencyReport(InconsistencyReport report)
{
    inconsistencyReport() = std::move(report);
}

void TF_Erro::Translate(QObject* /*Sender*/, const std::exception& E)
{
    const std::string message = E.what();
    if (isAccountingError(message)) {
        // The inconsistency report window is shown here once installed
        // (setInconsistencyReport); the error window itself is not shown.
        processAccountingError(inconsistencyReport());
        return;
    }

    sMensagemTecnica = QString::fromUtf8(message);
    QString readable;
    try {
        readable = QString::fromUtf8(mensagemErro(message));
    } catch (const std::exception&) {
        // The lookup itself failed (a lost connection, no database): the raw message is
        // better than an empty box.
        readable = sMensagemTecnica;
    }
    readable.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    readable.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(readable);
    Memo1->moveCursor(QTextCursor::Start);

    if (unattended) {
        std::fprintf(stderr, "r206: %s\n%s\n", readable.toUtf8().constData(), message.c_str());
        return;
    }
    app::showModal(this);
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

QString TF_Erro::memoText() const
{
    return QString::fromStdString(toCrLf(Memo1->toPlainText().toStdString()));
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    const std::string text = supportText(memoText().toStdString(), sMensagemTecnica.toStdString());
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool TF_Erro::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    const bool ok = app::runGuarded([&] {
        if (watched == Memo1 && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                Fechar1->trigger();
                handled = true;
                return;
            }
        }
        handled = app::GuardedDialog::eventFilter(watched, event);
    });
    return ok ? handled : true;
}

} // namespace r206::errors
