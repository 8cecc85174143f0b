#include "errors/erro.h"

#include "appframework/modal.h"
#include "appframework/pictures.h"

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

const QColor kNavy(0, 0, 128);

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
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setAutoFillBackground(true);
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(errorPicture("background.png", QSize(479, 208)));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(errorPicture("exclamation.svg", QSize(53, 57)));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    {
        QPalette palette = Memo1->palette();
        palette.setColor(QPalette::Text, kNavy);
        palette.setColor(QPalette::Base, Qt::white);
        Memo1->setPalette(palette);
    }

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    {
        QFont font = SpeedButton1->font();
        font.setBold(true);
        SpeedButton1->setFont(font);
        QPalette palette = SpeedButton1->palette();
        palette.setColor(QPalette::ButtonText, kNavy);
        SpeedButton1->setPalette(palette);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    // Enter is handled by the text's key filter; the menu only shows it.
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar") + QLatin1Char('\t') + QStringLiteral("Enter"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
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
