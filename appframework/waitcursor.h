#pragma once
// The hourglass cursor for a long action, restored when the scope ends, also when the action
// fails:   { r206::app::WaitCursor wait; query.open(); }

#include <QGuiApplication>

namespace r206::app {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace r206::app
