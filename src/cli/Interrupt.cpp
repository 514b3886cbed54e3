/*
 * Turns SIGINT and SIGTERM into a flag for polling: the constructor saves the old handlers and
 * installs its own, and the destructor puts them back.
 */
#include "cli/Interrupt.h"

#include <csignal>

namespace lumavid {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction gPrevious[2] {};

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

} // namespace

TInterruptWatch::TInterruptWatch() {
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &gPrevious[i]);
}

TInterruptWatch::~TInterruptWatch() {
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInterrupted = 0;
}

bool TInterruptWatch::Raised() {
    return gInterrupted != 0;
}

} // namespace lumavid
