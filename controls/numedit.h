#pragma once
// TNumEdit: one-line edit for numbers with a fixed number of decimals. With the focus the
// user edits plain digits (locale decimal separator, optional leading "-"); without it the
// field paints the value formatted, with thousands separators when ShowSeparator is on. Keys
// are filtered as typed (see NumEditLogic) and an optional range is checked when the focus
// leaves.

#include "controls/numeditlogic.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>

namespace r206 {

class TNumEdit : public QLineEdit {
public:
    /// Event with the sending field.
    using NotifyEvent = std::function<void(TNumEdit& sender)>;
    /// Key event: the handler may change the key or cancel it by setting it to 0.
    using KeyPressEvent = std::function<void(TNumEdit& sender, char& key)>;

    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    /// Horizontal placement of the text, right by default.
    NumAlignment Alignment() const { return m_alignment; }
    void SetAlignment(NumAlignment alignment);
    /// Number of decimals, 2 by default; writing it rewrites the text with the new count.
    std::uint8_t Decimals() const { return m_logic.Decimals(); }
    void SetDecimals(std::uint8_t decimals);
    /// Range checked as the focus leaves; no range while both are 0 (the default).
    long double MaxValue() const { return m_logic.MaxValue(); }
    void SetMaxValue(long double value) { m_logic.SetMaxValue(value); }
    long double MinValue() const { return m_logic.MinValue(); }
    void SetMinValue(long double value) { m_logic.SetMinValue(value); }
    /// Thousands separators in the display without the focus, on by default.
    bool ShowSeparator() const { return m_showSeparator; }
    void SetShowSeparator(bool show);
    /// The text's value; writing it sets the text in fixed notation.
    long double Value() const;
    void SetValue(long double value);
    /// With a frame (QLineEdit::hasFrame): a sunken 3D border (default) or a flat one-pixel
    /// border in the window-frame colour.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool ctl3D);

    /// The text the field paints while it does not have the focus.
    QString shownText() const;
    /// True from the moment the field takes the focus until the focus leaves it in range.
    bool isEditing() const { return m_editing; }

    /// Runs when the value is out of range as the focus leaves; without it the field beeps.
    NotifyEvent OnOutOfRange;
    /// Runs when the field takes the focus, after the text has been rewritten.
    NotifyEvent OnEnter;
    /// Runs when the focus leaves the field with the value in range.
    NotifyEvent OnExit;
    /// Runs first for every typed character key.
    KeyPressEvent OnKeyPress;

protected:
    /// The short system beep of refused keys and of an unhandled out-of-range value.
    virtual void beep();

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    NumEditLogic::State editState() const;
    void applyState(const NumEditLogic::State& before, const NumEditLogic::State& after);
    bool fits(const QString& text) const;
    void paintShown();

    NumEditLogic m_logic;
    NumAlignment m_alignment = NumAlignment::Right;
    bool m_showSeparator = true;
    bool m_ctl3D = true;
    bool m_editing = false;
    bool m_selectOnPress = false;
};

} // namespace r206
