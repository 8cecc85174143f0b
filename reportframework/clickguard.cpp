/*
 * Lets one click handler run at a time: focus is released first, a nested click is refused by
 * throwing, and otherwise a flag stays set until the handler ends.
 */
#include "reportframework/clickguard.h"

#include "common/errors.h"

namespace r206::reportframework {

namespace {

// Clears the flag when the handler returns or raises.
class Release {
public:
    explicit Release(bool& flag) : flag_(flag) {}
    ~Release() { flag_ = false; }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    bool& flag_;
};

} // namespace

void ClickGuard::run(QObject* sender, const TNotifyEvent& handler, const std::function<void()>& releaseFocus)
{
    if (releaseFocus)
        releaseFocus();
    // Thrown before Release exists, so a refused click leaves the outer run's flag set.
    if (busy_)
        throw Abort();
    busy_ = true;
    const Release release(busy_);
    if (handler)
        handler(sender);
}

} // namespace r206::reportframework
