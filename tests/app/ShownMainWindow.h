#pragma once

// The main window as the program opens it, shown, in a program folder and a home of the test's
// own, with generated clips added the way the Add command adds them.

#include "ProgramFolder.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/ui/Messages.h"
#include "app/window/MainControls.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/settings/OptionsFile.h"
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
