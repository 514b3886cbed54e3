#pragma once

// The two pictures of a compare at once: the source and the encoded result, side by side, or one
// picture split by a vertical line the user drags (the source left of it, the result right).
// UI thread only.

#include <QImage>
#include <QString>
#include <QWidget>

namespace lumavid {

class TCompareView : public QWidget {
    Q_OBJECT
public:
    explicit TCompareView(QWidget* parent);

    // Both pictures have the same size.
    void SetPictures(const QImage& source, const QImage& result);
    void Clear();
    const QImage& Source() const { return FSource; }
    const QImage& Result() const { return FResult; }

    void SetSplit(bool split);
    bool Split() const { return FSplit; }
    // Where the line divides the picture, 0 (all result) to 1 (all source).
    double SplitPosition() const { return FSplitPosition; }
    void SetCaptions(const QString& source, const QString& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void MoveSplit(int x);
    // Where the whole picture is drawn in split view.
    QRect SplitRect() const;

    QImage FSource, FResult;
    QString FSourceCaption, FResultCaption;
    bool FSplit = false;
    double FSplitPosition = 0.5;
};

} // namespace lumavid
