#pragma once
// The standard texts the stand-in components show (the date field's calendar pop-up, the
// grids, the message boxes, the print dialog), each under the name a component-pack
// translation file gives it, and the one localizer every component asks. The table of names,
// built-in texts and where each text is shown is in packtexts.cpp; a component names its
// text by PackText and never spells the name or the built-in text itself.
//
//   button->setText(QString::fromStdString(packText(PackText::DatePopupToday)));

#include <string>
#include <vector>

namespace r206 {

enum class PackText {
    DatePopupToday,
    GridNoDataInfo,
    MsgDlgWarning,
    MsgDlgError,
    MsgDlgInformation,
    MsgDlgConfirm,
    MsgDlgYes,
    MsgDlgNo,
    MsgDlgOK,
    MsgDlgCancel,
    MsgDlgAbort,
    MsgDlgRetry,
    MsgDlgIgnore,
    MsgDlgAll,
    MsgDlgNoToAll,
    MsgDlgYesToAll,
    MsgDlgHelp,
    PrintDialogCaption,
    PrintDialogPrint,
    PrintDialogCancel,
};

struct PackTextEntry {
    PackText id;
    const char* name;    ///< the entry's name in the translation file
    const char* builtIn; ///< the component's own text; empty when it is what the component shows already
    const char* shownIn; ///< where the user sees it
};

/// Every row of the table, in the order of PackText.
const std::vector<PackTextEntry>& packTextTable();
const PackTextEntry& packTextEntry(PackText id);

/// What the components ask for their texts.
class TextLocalizer {
public:
    virtual ~TextLocalizer() = default;
    /// The translation of the text called `name`; `builtIn` when there is none (or the
    /// localizer is not active).
    virtual std::string translate(const std::string& name, const std::string& builtIn) const = 0;
};

/// Installs the localizer the components ask (nullptr: none, every component shows its
/// built-in texts); returns the one installed before.
const TextLocalizer* setTextLocalizer(const TextLocalizer* localizer);
const TextLocalizer* textLocalizer();

/// The text a component shows: the localizer's translation, else the table's built-in text.
std::string packText(PackText id);
/// The same for a text whose built-in value the component holds itself (a message box's
/// button in the translated windows' language, a dialog's own caption).
std::string packText(PackText id, const std::string& builtIn);

} // namespace r206
