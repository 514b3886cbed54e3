#include "cli/Interrupt.h"

#include <csignal>

namespace lumavid {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
struct sigaction gPrevious {};

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

} // namespace

TInterruptWatch::TInterruptWatch() {
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, &gPrevious);
}

TInterruptWatch::~TInterruptWatch() {
    sigaction(SIGINT, &gPrevious, nullptr);
}

bool TInterruptWatch::Raised() const {
    return gInterrupted != 0;
}

} // namespace lumavid
