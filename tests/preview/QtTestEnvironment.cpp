// The application object of the preview tests, created once before the first test.

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TQtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "preview_tests";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QApplication> FApp;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TQtTestEnvironment);

} // namespace
