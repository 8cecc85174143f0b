#pragma once
// The captions and button texts of the standard message boxes in the three languages, and
// the hook that makes every message box of the library follow a dispatcher's language.

#include "appframework/messages.h"
#include "i18n/langtable.h"

namespace r206::i18n {

class LangDispatcher;
class LangComponent;

/// The texts of a standard caption or button, by language.
const LangTexts& standardTexts(r206::app::StandardText text);

/// The free-string key under which a translation component carries a standard text
/// ("Warning", "Yes", "NoToAll", ...).
QString standardTextKey(r206::app::StandardText text);

/// Adds the standard texts to a component's free strings (the print-form base carries them).
void addStandardTexts(LangComponent& component);

/// Makes the application object's message boxes take their captions and button texts from
/// the dispatcher's active language. When the dispatcher is destroyed the design texts
/// (language 1) are used again.
void installMessageTexts(const LangDispatcher* dispatcher);

} // namespace r206::i18n
