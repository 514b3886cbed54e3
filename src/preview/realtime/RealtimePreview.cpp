#include "preview/realtime/RealtimePreview.h"

#include "engine/component/FFmpegVCL.h"
#include "preview/realtime/PreviewFrame.h"
#include "preview/realtime/Previewer.h"

#include <QEvent>
#include <QGroupBox>
#include <QTabWidget>
#include <algorithm>

namespace lumavid {

// What the engine's callbacks of one task share with the UI. Owner is used (to post to it) only
// under Lock while Detached is false; the owner sets Detached before it goes.
struct TRealtimePreview::TTask {
    std::mutex Lock;
    bool Detached = false;
    TRealtimePreview* Owner = nullptr;
    QString WorkingName;
    std::shared_ptr<const TPreviewArea> Area; // the size the tabs are shown at
    std::shared_ptr<TPreviewFrame> Frame;     // the current previewer's picture; null while none
};

TRealtimePreview::TRealtimePreview(QTabWidget* pages, QGroupBox* group, QObject* parent)
    : QObject(parent), FPages(pages), FGroup(group), FArea(std::make_shared<TPreviewArea>()) {
    connect(pages, &QTabWidget::currentChanged, this, &TRealtimePreview::TabSheetShow);
}

TRealtimePreview::~TRealtimePreview() {
    DetachAll();
}

void TRealtimePreview::AttachTasks(TFFmpegVCL& engine) {
    DetachAll();
    for (int i = 0; i < engine.TasksCount(); ++i) {
        TFFmpeg* task = engine.Tasks(i);
        Attach(task->Events(), QString::fromStdString(task->FfileName));
    }
}

void TRealtimePreview::Attach(TConvertEvents& events, const QString& workingName) {
    // Until a tab has been laid out, the page control's size stands for the tabs'.
    if (FArea->Size() == std::pair(0, 0) && FPages) UpdateArea(FPages);
    auto task = std::make_shared<TTask>();
    task->Owner = this;
    task->WorkingName = workingName;
    task->Area = FArea;
    FTasks.push_back(task);
    events.OnPreviewPaint = [task](const TPreviewInfo& info) { return PaintFrame(task, info); };
    events.OnPreviewClosed = [task] { ClosePreviewer(task); };
}

void TRealtimePreview::DetachAll() {
    for (const auto& task : FTasks) {
        std::lock_guard lock(task->Lock);
        task->Detached = true;
        if (task->Frame) {
            task->Frame->Close();
            RemoveTab(task->Frame.get());
            task->Frame.reset();
        }
    }
    FTasks.clear();
}

// Converting thread, under the engine's post-hook lock.
bool TRealtimePreview::PaintFrame(const std::shared_ptr<TTask>& task, const TPreviewInfo& info) {
    std::lock_guard lock(task->Lock);
    if (task->Detached) return false;
    if (!task->Frame) task->Frame = std::make_shared<TPreviewFrame>();
    const auto [width, height] = task->Area->Size();
    const TPreviewFrame::TStored stored = task->Frame->PaintFrame(info, width, height);
    if (stored == TPreviewFrame::TStored::StoredFirst) {
        TRealtimePreview* owner = task->Owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, frame = task->Frame, name = task->WorkingName] {
                owner->ShowFrame(frame, name);
            },
            Qt::QueuedConnection);
    }
    return stored != TPreviewFrame::TStored::Closed;
}

// Any thread; the engine holds its post-hook lock.
void TRealtimePreview::ClosePreviewer(const std::shared_ptr<TTask>& task) {
    std::lock_guard lock(task->Lock);
    if (task->Detached || !task->Frame) return;
    task->Frame->Close();
    TRealtimePreview* owner = task->Owner;
    const TPreviewFrame* frame = task->Frame.get();
    // The frame object is kept alive by its tab until the removal has run.
    QMetaObject::invokeMethod(
        owner, [owner, keep = task->Frame, frame] { owner->RemoveTab(frame); },
        Qt::QueuedConnection);
    task->Frame.reset();
}

void TRealtimePreview::ShowFrame(const std::shared_ptr<TPreviewFrame>& frame,
                                 const QString& workingName) {
    if (frame->Closed() || !FPages) return;
    TPreviewer* tab = TabOf(frame.get());
    if (tab == nullptr) tab = CreateTabSheet(frame, workingName);
    tab->ShowFrame();
}

TPreviewer* TRealtimePreview::CreateTabSheet(const std::shared_ptr<TPreviewFrame>& frame,
                                             const QString& workingName) {
    auto* tab = new TPreviewer(frame, workingName);
    tab->installEventFilter(this);
    const int index = FPages->addTab(tab, QString::number(FPages->count() + 1));
    FPages->setTabToolTip(index, workingName);
    FPages->setCurrentIndex(index);
    FPages->setVisible(true);
    TabSheetShow(index);
    return tab;
}

void TRealtimePreview::RemoveTab(const TPreviewFrame* frame) {
    TPreviewer* tab = TabOf(frame);
    if (tab == nullptr) return;
    FPages->removeTab(FPages->indexOf(tab));
    delete tab;
    Renumber();
    FPages->setVisible(FPages->count() > 0);
}

TPreviewer* TRealtimePreview::TabOf(const TPreviewFrame* frame) const {
    for (int i = 0; i < TabCount(); ++i)
        if (TPreviewer* tab = Tab(i); tab != nullptr && tab->Frame() == frame) return tab;
    return nullptr;
}

int TRealtimePreview::TabCount() const {
    return FPages ? FPages->count() : 0;
}

TPreviewer* TRealtimePreview::Tab(int index) const {
    return FPages ? qobject_cast<TPreviewer*>(FPages->widget(index)) : nullptr;
}

// The shown tab's job becomes the group's caption; an unknown job leaves it as it is.
void TRealtimePreview::TabSheetShow(int index) {
    Renumber();
    const TPreviewer* tab = Tab(index);
    if (tab == nullptr || !FJobName || !FGroup) return;
    const QString name = FJobName(tab->WorkingName());
    if (!name.isEmpty()) FGroup->setTitle(name);
}

void TRealtimePreview::Renumber() {
    for (int i = 0; i < TabCount(); ++i)
        FPages->setTabText(i, QString::number(i + 1));
}

bool TRealtimePreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) UpdateArea(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

// A page squeezed to nearly nothing still gets pictures a scaler can make.
void TRealtimePreview::UpdateArea(const QWidget* page) {
    constexpr int Least = 32;
    const qreal ratio = page->devicePixelRatioF();
    FArea->Set(std::max(qRound(page->width() * ratio), Least),
               std::max(qRound(page->height() * ratio), Least));
}

void TRealtimePreview::SetEnabled(TFFmpegVCL& engine, bool on) {
    engine.SetPreview(on);
    if (FGroup) FGroup->setVisible(on);
}

} // namespace lumavid
