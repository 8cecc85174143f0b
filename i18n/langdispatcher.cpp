/*
 * Holds the active language number and passes each change to the bound components. Components
 * enter and leave the list through their own bind and destructor, and the list does not own them.
 */
#include "i18n/langdispatcher.h"

#include "i18n/langcomponent.h"

#include <algorithm>

namespace r206::i18n {

LangDispatcher::LangDispatcher(QObject* parent)
    : QObject(parent), langNames_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
}

LangDispatcher::~LangDispatcher()
{
    // Components may outlive the dispatcher, so their pointers are cleared; otherwise their
    // destructors would call detach on a dead object.
    for (LangComponent* component : components_)
        component->dispatcherGone();
}

bool LangDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > i18n::NumOfLanguages)
        return false;
    if (language == active_)
        return true;
    // Stored before the loop, so a component that binds during the switch already picks up the new
    // language.
    active_ = language;
    // A copy: applying texts must not be disturbed by a component binding or unbinding.
    const auto components = components_;
    for (LangComponent* component : components)
        component->setLanguage(active_);
    return true;
}

bool LangDispatcher::setLanguage(const QString& name)
{
    const QString wanted = name.trimmed();
    // List positions start at 0 and language numbers at 1: " spanish " is trimmed, matches
    // position 1 and selects language 2.
    for (int i = 0; i < langNames_.size(); ++i)
        if (langNames_.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return setActiveLanguage(i + 1);
    return false;
}

void LangDispatcher::attach(LangComponent* component)
{
    // A component is listed once at most, so a switch applies its texts once.
    if (std::find(components_.begin(), components_.end(), component) == components_.end())
        components_.push_back(component);
}

void LangDispatcher::detach(LangComponent* component)
{
    std::erase(components_, component);
}

} // namespace r206::i18n
