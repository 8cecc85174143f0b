#pragma once
// The translation dispatcher: holds the active language of the library (1 Portuguese,
// 2 Spanish, 3 English) and retranslates every bound translation component at once when it
// changes. The data module owns the one the library uses (siLangDispatcher_Main).
//
// A language number outside 1..NumOfLanguages, or a name that is not one of LangNames(), is
// refused: the current language stays and the setter returns false.

#include "i18n/langtable.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace r206::i18n {

class LangComponent;

class LangDispatcher : public QObject {
public:
    explicit LangDispatcher(QObject* parent = nullptr);
    ~LangDispatcher() override;
    LangDispatcher(const LangDispatcher&) = delete;
    LangDispatcher& operator=(const LangDispatcher&) = delete;

    int NumOfLanguages() const { return i18n::NumOfLanguages; }
    /// "Portuguese", "Spanish", "English".
    const QStringList& LangNames() const { return langNames_; }

    int ActiveLanguage() const { return active_; }
    /// Switches to language 1..3 and retranslates every bound component; false (and nothing
    /// changes) for any other number.
    bool setActiveLanguage(int language);

    /// The active language's name.
    QString Language() const { return langNames_.at(active_ - 1); }
    /// Switches by name (as in LangNames(), case-insensitive); false for an unknown name.
    bool setLanguage(const QString& name);

    /// Components currently bound (LangComponent::bind does the binding).
    std::size_t boundCount() const { return components_.size(); }

private:
    friend class LangComponent;
    void attach(LangComponent* component);
    void detach(LangComponent* component);

    QStringList langNames_;
    int active_ = 1;
    std::vector<LangComponent*> components_;
};

} // namespace r206::i18n
