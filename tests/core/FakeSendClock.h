#pragma once
// A send clock for tests: time passes only when the run sleeps or the test moves it.

#include "transmit/SendRequest.h"

#include <chrono>
#include <functional>

namespace corvane::test {

class FakeSendClock : public transmit::SendClock {
public:
    std::chrono::system_clock::time_point current = std::chrono::system_clock::now();
    std::chrono::milliseconds slept{0};
    std::function<void()> onSleep;
    std::chrono::system_clock::time_point now() override { return current; }
    void sleepFor(std::chrono::milliseconds d) override {
        current += d;
        slept += d;
        if (onSleep)
            onSleep();
    }
};

} // namespace corvane::test
