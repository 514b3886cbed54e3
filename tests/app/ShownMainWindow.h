#pragma once

// The main window as the program opens it, shown, in a program folder and a home of the test's
// own, with generated clips added the way the Add command adds them.

#include "ProgramFolder.h"
#include "app/FilesModel.h"
#include "app/ListCommands.h"
#include "app/MainControls.h"
#include "app/MainFrm.h"
#include "app/MainLayout.h"
#include "app/Messages.h"
#include "core/OptionsFile.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace lumavid::test {

class TShownMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        ASSERT_TRUE(FMedia.isValid());
        RunMode = StandardRunMode;
        FWindow = std::make_unique<TfrmMain>(LayOutProgramFolder(FProgram.path()));
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    // Makes each clip under its name and adds them all to the list.
    void AddClips(const std::vector<std::pair<std::string, TMediaSpec>>& clips) {
        std::vector<std::string> paths;
        for (const auto& [name, spec] : clips) {
            paths.push_back(FMedia.filePath(QString::fromStdString(name)).toStdString());
            MakeMediaFile(paths.back(), spec);
        }
        FWindow->ListCommands()->AddPaths(paths, false);
    }

    TMainControls& Controls() { return FWindow->Controls(); }

    TTestHome FHome;
    QTemporaryDir FProgram;
    QTemporaryDir FMedia;
    TMessageRecorder FMessages;
    std::unique_ptr<TfrmMain> FWindow;
};

} // namespace lumavid::test
