#pragma once
// Showing a report window for the host: modally after checking that the server's clock and
// the local clock agree within three hours, or without blocking.

#include "common/datetime.h"

#include <functional>

class QWidget;

namespace r206::plugin {

/// True when the clocks differ by at most 0.125 day (three hours) either way. The difference
/// is compared in whole milliseconds, so that exactly three hours is never pushed over the
/// bound by the rounding of day fractions.
bool clocksAgree(DateTime server, DateTime local);

/// The message shown when the clocks disagree.
inline constexpr const char* kClockMessage = "Data/hora do servidor é muito diferente do computador local.";

/// Reads the server's and then the local clock; modeless: shows the window and returns (the
/// window is released when the user closes it); modal: shows it modally when the clocks
/// agree, else warns and does not show it, and in both cases releases the window afterwards
/// unless it is already gone (LibExit inside the modal loop).
void ExibeFormulario(
    QWidget* window, bool modal, const std::function<DateTime()>& localClock = [] { return DateTime::now(); });

} // namespace r206::plugin
