#pragma once
// The texts of one translated window: for each (object name, property) the text in each of
// the three languages, plus free strings that code looks up by key (message texts).

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace r206::i18n {

/// Language numbers are 1 Portuguese, 2 Spanish, 3 English.
inline constexpr int NumOfLanguages = 3;

/// One text per language, in language-number order.
using LangTexts = std::array<QString, NumOfLanguages>;

/// Properties that name data or SQL; they are never translated.
bool isUntranslatableProperty(const QByteArray& property);

class LangTable {
public:
    struct Item {
        QString objectName;  // empty: the window itself
        QByteArray property; // a Qt property: "windowTitle", "text", "toolTip", "title", ...
        LangTexts texts;
    };

    /// Adds or replaces the texts of a property. Throws r206::Error for a property that names
    /// data or SQL.
    void setItem(const QString& objectName, const QByteArray& property, LangTexts texts);
    /// Adds or replaces a free string.
    void setString(const QString& key, LangTexts texts);

    const std::vector<Item>& items() const { return items_; }
    bool hasString(const QString& key) const { return strings_.count(key) != 0; }

    /// The text for a language (1..3). An empty translation, or a language outside 1..3,
    /// gives the design-language (Portuguese) text.
    static QString pick(const LangTexts& texts, int language);
    /// A free string in a language; an unknown key gives the key itself, so that a missing
    /// entry shows up rather than an empty message.
    QString string(const QString& key, int language) const;

private:
    std::vector<Item> items_;
    std::map<QString, LangTexts> strings_;
};

} // namespace r206::i18n
