#pragma once

namespace lumavid {

// Ctrl-C while the watch lives: the handler only raises a flag, which the main loop polls. The
// handler is installed for one delivery, so a second Ctrl-C ends the program at once. The previous
// disposition is restored when the watch ends.
class TInterruptWatch {
public:
    TInterruptWatch();
    ~TInterruptWatch();
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

    bool Raised() const;
};

} // namespace lumavid
