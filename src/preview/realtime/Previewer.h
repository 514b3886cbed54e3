#pragma once

// One realtime preview tab: the page of a running task, painting the task's latest preview
// picture as large as the page allows in the picture's own shape. UI thread only.

#include "preview/realtime/PreviewFrame.h"

#include <QWidget>
#include <memory>

namespace lumavid {

class TPreviewer : public QWidget {
    Q_OBJECT
public:
    // frame: the picture the task's converting thread stores; shared with the engine's callback.
    TPreviewer(std::shared_ptr<TPreviewFrame> frame, const QString& workingName,
               QWidget* parent = nullptr);

    const TPreviewFrame* Frame() const { return FFrame.get(); }
    // The task's working output file name without folder (the tab's hint).
    const QString& WorkingName() const { return FWorkingName; }
    // The newest picture is to be painted.
    void ShowFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<TPreviewFrame> FFrame;
    QString FWorkingName;
};

} // namespace lumavid
