/*
 * Keeps one window's texts and writes them into its widgets as Qt properties. Binding attaches the
 * component to a dispatcher, which then calls setLanguage on each change, and every switch ends in
 * apply. Storing a text does not show it: it appears at the next apply.
 */
#include "i18n/langcomponent.h"

#include "i18n/langdispatcher.h"

#include <QMetaObject>
#include <QVariant>

namespace r206::i18n {

LangComponent::LangComponent(QWidget* window, const QString& objectName) : QObject(window), window_(window)
{
    setObjectName(objectName);
}

LangComponent::~LangComponent()
{
    // Without this the dispatcher would keep a pointer to a destroyed component and call it at the
    // next switch.
    if (dispatcher_)
        dispatcher_->detach(this);
}

void LangComponent::setItem(const QString& objectName, const QByteArray& property, LangTexts texts)
{
    table_.setItem(objectName, property, std::move(texts));
}

void LangComponent::setString(const QString& key, LangTexts texts)
{
    table_.setString(key, std::move(texts));
}

void LangComponent::bind(LangDispatcher* dispatcher)
{
    if (dispatcher_ != dispatcher) {
        if (dispatcher_)
            dispatcher_->detach(this);
        dispatcher_ = dispatcher;
        if (dispatcher_)
            dispatcher_->attach(this);
    }
    // Binding again to the same dispatcher still takes its language and reapplies the texts;
    // unbinding keeps the last language.
    if (dispatcher_)
        language_ = dispatcher_->ActiveLanguage();
    apply();
}

bool LangComponent::setLanguage(int language)
{
    if (language < 1 || language > NumOfLanguages)
        return false;
    language_ = language;
    apply();
    return true;
}

void LangComponent::apply()
{
    QWidget* window = window_.data();
    if (!window)
        return;
    for (const auto& item : table_.items()) {
        // findChild searches only descendants, so the window's own name has to be matched
        // separately.
        QObject* target = item.objectName.isEmpty() || item.objectName == window->objectName()
                              ? window
                              : window->findChild<QObject*>(item.objectName);
        if (!target || target->metaObject()->indexOfProperty(item.property.constData()) < 0)
            continue; // never create dynamic properties by mistake
        target->setProperty(item.property.constData(), LangTable::pick(item.texts, language_));
    }
}

} // namespace r206::i18n
