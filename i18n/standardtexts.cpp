#include "i18n/standardtexts.h"

#include "appframework/application.h"
#include "i18n/langcomponent.h"
#include "i18n/langdispatcher.h"

#include <QPointer>

#include <map>

namespace r206::i18n {

using r206::app::StandardText;

namespace {

struct Entry {
    StandardText id;
    const char* key;
    LangTexts texts;
};

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table{
        {StandardText::Warning, "Warning", {"Warning", "Advertencia", "Warning"}},
        {StandardText::Error, "Error", {"Error", "Error", "Error"}},
        {StandardText::Information, "Information", {"Information", "Información", "Information"}},
        {StandardText::Confirm, "Confirm", {"Confirm", "Confirmar", "Confirm"}},
        {StandardText::Yes, "Yes", {"&Yes", "&Sí", "&Yes"}},
        {StandardText::No, "No", {"&No", "&No", "&No"}},
        {StandardText::Ok, "OK", {"OK", "OK", "OK"}},
        {StandardText::Cancel, "Cancel", {"Cancel", "Cancelar", "Cancel"}},
        {StandardText::Abort, "Abort", {"&Abort", "&Abortar", "&Abort"}},
        {StandardText::Retry, "Retry", {"&Retry", "&Reintente", "&Retry"}},
        {StandardText::Ignore, "Ignore", {"&Ignore", "&Pasar por alto", "&Ignore"}},
        {StandardText::All, "All", {"&All", "&Todo", "&All"}},
        {StandardText::NoToAll, "NoToAll", {"N&o to All", "N&o a todo", "N&o to All"}},
        {StandardText::YesToAll, "YesToAll", {"Yes to &All", "Sí &a todo", "Yes to &All"}},
        {StandardText::Help, "Help", {"&Help", "&Ayudar", "&Help"}},
    };
    return table;
}

const Entry& entryOf(StandardText text)
{
    for (const auto& entry : entries())
        if (entry.id == text)
            return entry;
    return entries().front();
}

} // namespace

const LangTexts& standardTexts(StandardText text)
{
    return entryOf(text).texts;
}

QString standardTextKey(StandardText text)
{
    return QString::fromLatin1(entryOf(text).key);
}

void addStandardTexts(LangComponent& component)
{
    for (const auto& entry : entries())
        component.setString(QString::fromLatin1(entry.key), entry.texts);
}

void installMessageTexts(const LangDispatcher* dispatcher)
{
    QPointer<const LangDispatcher> source(dispatcher);
    r206::app::application().setTextProvider([source](StandardText text) {
        const int language = source ? source->ActiveLanguage() : 1;
        return LangTable::pick(standardTexts(text), language);
    });
}

} // namespace r206::i18n
