#include "errors/erro.h"

#include "appframework/modal.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cstdio>

namespace r206::errors {

constinit app::InstanceSlot<TF_Erro> F_Erro;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 70, 160);

InconsistencyReport& inconsistencyReport()
{
    static InconsistencyReport report;
    return report;
}

// White panel framed in blue, a blue band down the left third carrying NORDA.
QPixmap background(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int band = size.width() / 3 - 8;
    p.fillRect(0, 0, band, size.height(), kBlue);
    p.setPen(QPen(kBlue, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, band, size.height()), Qt::AlignCenter, QStringLiteral("NORDA"));
    return pixmap;
}

// A blue round sign with a white exclamation mark.
QPixmap exclamation(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = std::min(size.width(), size.height()) - 4;
    const QRectF circle((size.width() - d) / 2.0, (size.height() - d) / 2.0, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(circle);
    p.setBrush(Qt::white);
    const double cx = circle.center().x();
    const double w = d * 0.14;
    QPainterPath stroke;
    stroke.addRoundedRect(QRectF(cx - w / 2, circle.top() + d * 0.18, w, d * 0.44), w / 2, w / 2);
    p.drawPath(stroke);
    p.drawEllipse(QPointF(cx, circle.top() + d * 0.78), w * 0.6, w * 0.6);
    return pixmap;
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
    Image1->setPixmap(background(QSize(479, 208)));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(exclamation(QSize(53, 57)));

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
