#include "common/packtexts.h"

#include <atomic>

namespace r206 {

namespace {

// The reviewed table: one row per text a stand-in component shows through the localizer.
// The names of the date pop-up, the grid and the message boxes are the component pack's and
// the window framework's own resource-string names, so that an existing translation file
// applies as it is; the print dialog's names are this system's (its dialog belongs to the
// report engine, whose file names no such texts). An empty built-in text stands for the text
// the component shows already (a message box's text in the translated windows' language,
// the print dialog's own text).
const std::vector<PackTextEntry> kTable = {
    {PackText::DatePopupToday, "cxSDatePopupToday", "Today",
     "date field's calendar pop-up: the button that picks today"},
    {PackText::GridNoDataInfo, "scxGridNoDataInfoText", "<No data to display>",
     "grids of the multi-selection search and the inconsistency report: the text of an empty grid"},
    {PackText::MsgDlgWarning, "SMsgDlgWarning", "", "message box: caption of a warning"},
    {PackText::MsgDlgError, "SMsgDlgError", "", "message box: caption of an error"},
    {PackText::MsgDlgInformation, "SMsgDlgInformation", "", "message box: caption of an information"},
    {PackText::MsgDlgConfirm, "SMsgDlgConfirm", "", "message box: caption of a confirmation"},
    {PackText::MsgDlgYes, "SMsgDlgYes", "", "message box: Yes button"},
    {PackText::MsgDlgNo, "SMsgDlgNo", "", "message box: No button"},
    {PackText::MsgDlgOK, "SMsgDlgOK", "", "message box: OK button"},
    {PackText::MsgDlgCancel, "SMsgDlgCancel", "", "message box: Cancel button"},
    {PackText::MsgDlgAbort, "SMsgDlgAbort", "", "message box: Abort button"},
    {PackText::MsgDlgRetry, "SMsgDlgRetry", "", "message box: Retry button"},
    {PackText::MsgDlgIgnore, "SMsgDlgIgnore", "", "message box: Ignore button"},
    {PackText::MsgDlgAll, "SMsgDlgAll", "", "message box: All button"},
    {PackText::MsgDlgNoToAll, "SMsgDlgNoToAll", "", "message box: No to All button"},
    {PackText::MsgDlgYesToAll, "SMsgDlgYesToAll", "", "message box: Yes to All button"},
    {PackText::MsgDlgHelp, "SMsgDlgHelp", "", "message box: Help button"},
    {PackText::PrintDialogCaption, "r206PrintDialogCaption", "", "print dialog (report windows, preview): its caption"},
    {PackText::PrintDialogPrint, "r206PrintDialogPrint", "", "print dialog: the button that prints"},
    {PackText::PrintDialogCancel, "r206PrintDialogCancel", "",
     "print dialog: the button that closes it without printing"},
};

std::atomic<const TextLocalizer*> installed{nullptr};

} // namespace

const std::vector<PackTextEntry>& packTextTable()
{
    return kTable;
}

const PackTextEntry& packTextEntry(PackText id)
{
    return kTable.at(static_cast<std::size_t>(id));
}

const TextLocalizer* setTextLocalizer(const TextLocalizer* localizer)
{
    return installed.exchange(localizer);
}

const TextLocalizer* textLocalizer()
{
    return installed.load();
}

std::string packText(PackText id)
{
    return packText(id, packTextEntry(id).builtIn);
}

std::string packText(PackText id, const std::string& builtIn)
{
    const TextLocalizer* localizer = installed.load();
    return localizer ? localizer->translate(packTextEntry(id).name, builtIn) : builtIn;
}

} // namespace r206
