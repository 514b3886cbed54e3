#pragma once

namespace lumavid {

// Ctrl-C (SIGINT) and SIGTERM while the watch lives: the handler only raises a flag, which the
// job set-up and the main loop poll. Each handler is installed for one delivery, so a second
// signal of a kind ends the program at once. The previous dispositions are restored when the
// watch ends.
class TInterruptWatch {
public:
    TInterruptWatch();
    ~TInterruptWatch();
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

    // Whether a signal came while a watch lived (false when none lives).
    static bool Raised();
};

} // namespace lumavid
