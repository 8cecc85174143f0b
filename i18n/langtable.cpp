/*
 * Stores a window's translations and chooses the text for a language. Property texts are kept in a
 * list that the component walks when applying, and free strings in a map searched by key; both
 * fall back on the first language through pick.
 */
#include "i18n/langtable.h"

#include "common/errors.h"

#include <algorithm>

namespace r206::i18n {

bool isUntranslatableProperty(const QByteArray& property)
{
    static const std::array<QByteArray, 10> names{
        "SQL",       "DataField", "DisplayFormat", "FieldName", "DatabaseName",
        "TableName", "KeyField",  "ListField",     "EditMask",  "FileName",
    };
    // Case is ignored here, so "sql" is refused just like "SQL".
    return std::any_of(names.begin(), names.end(),
                       [&](const QByteArray& name) { return name.compare(property, Qt::CaseInsensitive) == 0; });
}

void LangTable::setItem(const QString& objectName, const QByteArray& property, LangTexts texts)
{
    // Both checks come before any change, so a refused item leaves the table as it was.
    if (property.isEmpty())
        throw r206::Error("Translation item without a property: " + objectName.toStdString());
    if (isUntranslatableProperty(property))
        throw r206::Error("Property " + property.toStdString() + " of " + objectName.toStdString()
                          + " names data and is never translated");
    // One entry exists per object and property, and a replacement keeps its place in the list.
    for (auto& item : items_) {
        if (item.objectName == objectName && item.property == property) {
            item.texts = std::move(texts);
            return;
        }
    }
    items_.push_back({objectName, property, std::move(texts)});
}

void LangTable::setString(const QString& key, LangTexts texts)
{
    strings_[key] = std::move(texts);
}

QString LangTable::pick(const LangTexts& texts, int language)
{
    if (language >= 1 && language <= NumOfLanguages) {
        // With the texts "Sim", "" and "Yes", language 3 gives "Yes", while language 2 is empty
        // and falls through to "Sim".
        const QString& text = texts[static_cast<std::size_t>(language - 1)];
        if (!text.isEmpty())
            return text;
    }
    return texts[0];
}

QString LangTable::string(const QString& key, int language) const
{
    const auto it = strings_.find(key);
    return it == strings_.end() ? key : pick(it->second, language);
}

} // namespace r206::i18n
