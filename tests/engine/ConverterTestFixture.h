#pragma once

// A converter with its libraries bound and a fresh option state, and the log lines it produced.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace lumavid::test {

class ConverterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
    }

    void SetUp() override {
        FSavedLevel = GlobalLogger().LogLevel();
        GlobalLogger().SetTriggerEventInMainThread(false);
        GlobalLogger().SetOnLog(
            [this](const void*, TThreadID, TLogLevel level, const std::string& text) {
                std::lock_guard lock(FLogLock);
                Logs.push_back({level, text});
            });
        C.ResetOptionState();
    }

    void TearDown() override {
        GlobalLogger().SetOnLog(nullptr);
        GlobalLogger().SetTriggerEventInMainThread(true);
        GlobalLogger().SetLogLevel(FSavedLevel);
    }

    // True when a line equal to text was logged at level.
    bool Logged(TLogLevel level, const std::string& text) {
        std::lock_guard lock(FLogLock);
        for (const auto& [l, t] : Logs)
            if (l == level && t == text) return true;
        return false;
    }

    const TOptionState& S() const { return C.OptionState(); }
    AVCodecContext* CodecOpts(AVMediaType type) const {
        return C.Options().avcodec_opts[type].get();
    }

    // The message of the FFmpegException that fn raises ("" when it raises none).
    template <typename Fn> static std::string ErrorOf(Fn fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    TCustomFFmpeg C;
    std::vector<std::pair<TLogLevel, std::string>> Logs;

private:
    std::mutex FLogLock;
    TLogLevel FSavedLevel = llInfo;
};

} // namespace lumavid::test
