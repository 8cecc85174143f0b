#include "plugin/exibeformulario.h"

#include <QPointer>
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
        // Nobody waits for a modeless window: it is released when the user closes it.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        app::showModeless(window);
        return;
    }
    // LibExit may run inside the modal loop and release the window itself.
    const QPointer<QWidget> guard(window);
    if (clocksAgree(server, local))
        app::showModal(window);
    else
        app::messageDlg(QString::fromUtf8(kClockMessage), app::MessageKind::Warning, app::MessageButton::Ok);
    if (guard)
        app::application().release(guard.data());
}

} // namespace r206::plugin
