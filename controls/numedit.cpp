#include "numedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace r206 {

namespace {

// QLineEdit keeps this many pixels between its contents rectangle and the text.
constexpr int kEditHorizontalMargin = 2;
// Stands for any character the rules do not know; never a digit, sign or separator.
constexpr char kOtherChar = '\x7f';

std::string logicText(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text)
        out += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : kOtherChar;
    return out;
}

Qt::Alignment qtAlignment(NumAlignment alignment)
{
    switch (alignment) {
    case NumAlignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case NumAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case NumAlignment::Right:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// Focus changes that do not leave the field: another window became active, or a popup
// (such as the context menu) opened.
bool transientReason(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(qtAlignment(m_alignment));
    // Text arrives only through typed keys and the clipboard keys, where the rules apply.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetAlignment(NumAlignment alignment)
{
    m_alignment = alignment;
    QLineEdit::setAlignment(qtAlignment(alignment));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(std::uint8_t decimals)
{
    const long double value = Value();
    m_logic.SetDecimals(decimals);
    setText(QString::fromStdString(m_logic.editText(value)));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool show)
{
    m_showSeparator = show;
    update();
}

long double TNumEdit::Value() const
{
    return m_logic.valueOf(logicText(text()));
}

void TNumEdit::SetValue(long double value)
{
    setText(QString::fromStdString(m_logic.editText(value)));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetCtl3D(bool ctl3D)
{
    m_ctl3D = ctl3D;
    update();
}

QString TNumEdit::shownText() const
{
    return QString::fromStdString(m_logic.displayText(logicText(text()), m_showSeparator));
}

void TNumEdit::beep()
{
    QApplication::beep();
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_editing)
        return; // back from a popup, another window, or taken back after an out-of-range exit
    m_editing = true;
    setText(QString::fromStdString(m_logic.editText(Value())));
    if (OnEnter)
        OnEnter(*this);
    selectAll();
    // A click that brought the focus would place the caret; select all again after it.
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_selectOnPress = false;
    if (!m_editing || transientReason(event->reason()))
        return;
    if (!isVisible() || !isEnabled()) {
        // The window is closing or the field was switched off: nothing to take the focus back to.
        m_editing = false;
        update();
        return;
    }
    if (!m_logic.inRange(Value())) {
        if (OnOutOfRange)
            OnOutOfRange(*this);
        else
            beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_editing = false;
    update();
    if (OnExit)
        OnExit(*this);
}

void TNumEdit::hideEvent(QHideEvent* event)
{
    // A hidden field is not being edited; showing it again and focusing it enters afresh.
    m_editing = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnPress) {
        m_selectOnPress = false;
        selectAll();
    }
}

NumEditLogic::State TNumEdit::editState() const
{
    NumEditLogic::State st;
    st.text = logicText(text());
    if (hasSelectedText()) {
        st.selStart = selectionStart();
        st.selLength = static_cast<int>(selectedText().size());
    } else {
        st.selStart = cursorPosition();
    }
    return st;
}

void TNumEdit::applyState(const NumEditLogic::State& before, const NumEditLogic::State& after)
{
    if (after == before)
        return;
    if (after.text != before.text) {
        // The rules only add ASCII characters, so keep the field's own characters around the
        // changed stretch.
        const std::string& a = before.text;
        const std::string& b = after.text;
        std::size_t prefix = 0;
        while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
            ++prefix;
        std::size_t suffix = 0;
        while (suffix < a.size() - prefix && suffix < b.size() - prefix
               && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
            ++suffix;
        const QString current = text();
        const QString middle = QString::fromLatin1(b.data() + prefix,
                                                   static_cast<qsizetype>(b.size() - prefix - suffix));
        setText(current.left(static_cast<qsizetype>(prefix)) + middle + current.right(static_cast<qsizetype>(suffix)));
    }
    if (after.selLength > 0)
        setSelection(after.selStart, after.selLength);
    else
        setCursorPosition(after.selStart);
}

bool TNumEdit::fits(const QString& candidate) const
{
    if (!isVisible())
        return true;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins margins = textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * kEditHorizontalMargin;
    return fontMetrics().horizontalAdvance(candidate) <= room;
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly()) {
        // Nothing to edit: the edit's own handling keeps copying and caret movement.
        QLineEdit::keyPressEvent(event);
        return;
    }
    char key = 0;
    if (event->matches(QKeySequence::Copy)) {
        key = NumEditLogic::CopyKey;
    } else if (event->matches(QKeySequence::Paste)) {
        key = NumEditLogic::PasteKey;
    } else if (event->matches(QKeySequence::Cut)) {
        key = NumEditLogic::CutKey;
    } else if (event->key() == Qt::Key_Backspace) {
        key = NumEditLogic::Backspace;
    } else {
        const QString t = event->text();
        const bool commandKey = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (commandKey || t.size() != 1 || !t.at(0).isPrint()) {
            // Not a character: caret movement, Delete, Enter, Tab, shortcuts.
            QLineEdit::keyPressEvent(event);
            return;
        }
        key = t.at(0).unicode() < 0x80 ? static_cast<char>(t.at(0).unicode()) : kOtherChar;
    }
    event->accept();

    if (OnKeyPress) {
        OnKeyPress(*this, key);
        if (key == 0)
            return;
    }
    const NumEditLogic::State before = editState();
    const NumEditLogic::KeyResult result = m_logic.keyPress(before, key);
    if (result.beep)
        beep();
    applyState(before, result.state);
    switch (result.key) {
    case 0:
        break;
    case NumEditLogic::CopyKey:
        copy();
        break;
    case NumEditLogic::PasteKey:
        paste();
        break;
    case NumEditLogic::CutKey:
        cut();
        break;
    case NumEditLogic::Backspace:
        backspace();
        break;
    default: {
        const QString ch(QChar::fromLatin1(result.key));
        QString candidate = text();
        if (hasSelectedText())
            candidate.replace(selectionStart(), selectedText().size(), ch);
        else
            candidate.insert(cursorPosition(), ch);
        // The text never scrolls: typing stops when the field is full.
        if (fits(candidate))
            insert(ch);
        break;
    }
    }
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (m_editing) {
        QLineEdit::paintEvent(event);
        return;
    }
    paintShown();
}

void TNumEdit::paintShown()
{
    QPainter painter(this);
    const QColor background = palette().color(backgroundRole());
    QRect client = rect();
    if (hasFrame() && m_ctl3D) {
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, this);
        client = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    } else if (hasFrame()) {
        painter.fillRect(client, background);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        client.adjust(1, 1, -1, -1);
    } else {
        painter.fillRect(client, background);
    }

    // The text goes where the edit itself puts it while it has the focus (its contents
    // rectangle less the text margins, the edit's horizontal margin, centred vertically), so
    // the number does not move when the focus comes or goes.
    const QString shown = shownText();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(shown);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    const QRect line(contents.x() + kEditHorizontalMargin,
                     contents.y() + (contents.height() - metrics.height() + 1) / 2,
                     contents.width() - 2 * kEditHorizontalMargin, metrics.height());
    int x = line.x();
    if (m_alignment == NumAlignment::Right)
        x = line.x() + line.width() - textWidth - 2;
    else if (m_alignment == NumAlignment::Center)
        x = line.x() - (textWidth + 1 - line.width()) / 2;
    const int baseline = line.y() + metrics.ascent();

    painter.setClipRect(client);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(QPoint(x, baseline), shown);
}

} // namespace r206
