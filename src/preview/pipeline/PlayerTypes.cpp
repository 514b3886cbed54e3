/*
 * A mutex guards each Push and Take; Push reports the step from empty to filled, so the receiver
 * is woken once and then drains the ring.
 */
#include "preview/pipeline/PlayerTypes.h"

namespace lumavid {

bool TNotificationRing::Push(const TPlayerNotification& n) {
    std::lock_guard lock(FLock);
    const bool wasEmpty = FItems.empty();
    // Only the newest entry is compared, so position, state, position stays three entries.
    if (!wasEmpty && FItems.back().Kind == n.Kind)
        FItems.back() = n;
    else {
        if (FItems.size() == Slots) FItems.erase(FItems.begin());
        FItems.push_back(n);
    }
    return wasEmpty;
}

bool TNotificationRing::Take(TPlayerNotification& out) {
    std::lock_guard lock(FLock);
    if (FItems.empty()) return false;
    out = FItems.front();
    FItems.erase(FItems.begin());
    return true;
}

} // namespace lumavid
