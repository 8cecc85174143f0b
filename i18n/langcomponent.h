#pragma once
// The translation component of one window: its LangTable, applied to the window's widgets
// (window caption, button captions and hints, menu items, labels) whenever its language
// changes. Bound to a dispatcher it follows the dispatcher's language at once; it is a child
// of the window and goes with it.

#include "i18n/langtable.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace r206::i18n {

class LangDispatcher;

class LangComponent : public QObject {
public:
    /// A component for the window; objectName is its component name (e.g. "siLang_F_Print_Form5").
    explicit LangComponent(QWidget* window, const QString& objectName = {});
    ~LangComponent() override;
    LangComponent(const LangComponent&) = delete;
    LangComponent& operator=(const LangComponent&) = delete;

    LangTable& table() { return table_; }
    const LangTable& table() const { return table_; }
    /// Shorthands for table().setItem / setString.
    void setItem(const QString& objectName, const QByteArray& property, LangTexts texts);
    void setString(const QString& key, LangTexts texts);

    /// Binds to the dispatcher (nullptr unbinds) and applies its language at once.
    void bind(LangDispatcher* dispatcher);
    LangDispatcher* dispatcher() const { return dispatcher_; }

    int language() const { return language_; }
    /// Switches this component to a language 1..3 and applies it; other numbers are refused
    /// (false). A bound component is switched by its dispatcher.
    bool setLanguage(int language);

    /// Writes the active language's texts into the window's widgets. Items whose object is
    /// missing, or whose property the object does not have, are skipped.
    void apply();

    /// A free string (message text) in the active language.
    QString string(const QString& key) const { return table_.string(key, language_); }

private:
    friend class LangDispatcher;
    void dispatcherGone() { dispatcher_ = nullptr; }

    QPointer<QWidget> window_;
    LangTable table_;
    LangDispatcher* dispatcher_ = nullptr;
    int language_ = 1;
};

} // namespace r206::i18n
