#include "plugin/exibeformulario.h"

#include <QWidget>

#include "appframework/application.h"
#include "appframework/messages.h"
#include "appframework/modal.h"
#include "session/queryhelpers.h"

#include <cmath>
#include <cstdint>

namespace r206::plugin {

namespace {

constexpr std::int64_t kThreeHoursMs = 3LL * 60 * 60 * 1000;

} // namespace

bool clocksAgree(DateTime server, DateTime local)
{
    const auto differenceMs = std::llround((server.days() - local.days()) * 86400000.0);
    return differenceMs <= kThreeHoursMs && differenceMs >= -kThreeHoursMs;
}

void ExibeFormulario(QWidget* window, bool modal, const std::function<DateTime()>& localClock)
{
    // A failure reading a clock leaves the window unshown; it stays owned by the application
    // object, which releases it at the latest when the library exits.
    const DateTime server = session::DataHoraServidor();
    const DateTime local = localClock();
    if (!modal) {
        app::showModeless(window);
        return;
    }
    if (clocksAgree(server, local))
        app::showModal(window);
    else
        app::messageDlg(QString::fromUtf8(kClockMessage), app::MessageKind::Warning, app::MessageButton::Ok);
    app::application().release(window);
}

} // namespace r206::plugin
