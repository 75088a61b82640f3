#pragma once

#include "kwidget.h"

#include <QtCore/QSize>

class KSequentImageItemPrivate;

// A frame animation cut from one image: a grid of rows x columns equal frames shown row by row,
// centred at their natural size and clipped to the item, at a fixed rate, once or in a loop.
// With autoStart it starts from the first frame when shown and stops when hidden.
class TESSARO_EXPORT KSequentImageItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(QSize rowcolumn READ rowcolumn WRITE setRowColumn)
    Q_PROPERTY(bool playLoop READ playLoop WRITE setPlayLoop)
    Q_PROPERTY(bool autoStart READ autoStart WRITE setAutoStart)
    Q_PROPERTY(int fps READ fps WRITE setFps)
    Q_PROPERTY(bool useDefault READ example WRITE playExample)

public:
    explicit KSequentImageItem(QGraphicsItem *parent = nullptr);
    ~KSequentImageItem() override;

    QString imagePath() const;
    void setImagePath(const QString &path);
    // Width: rows, height: columns.
    QSize rowcolumn() const;
    void setRowColumn(const QSize &rowColumn);
    void setRowColumn(int rows, int columns);
    bool playLoop() const;
    void setPlayLoop(bool on);
    bool autoStart() const;
    void setAutoStart(bool on);
    int fps() const;
    // A running sequence keeps its interval until the next start().
    void setFps(int fps);
    // Write-only: true plays the built-in eight-frame busy sheet, false clears the sheet.
    bool example() const { return false; }
    void playExample(bool on);

    // Zero while rows or columns are below 1.
    int frameCount() const;
    QSize frameSize() const;
    int currentFrame() const;
    bool isRunning() const;
    // Milliseconds between frames of the running timer.
    int interval() const;

    // From the first frame; a rate below 1 frame per second leaves the sequence stopped.
    Q_INVOKABLE void start();
    // Keeps the frame shown.
    Q_INVOKABLE void stop();

    void visibleEvent(bool visible) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

private Q_SLOTS:
    void on_timeout();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KSequentImageItem)
    Q_DISABLE_COPY(KSequentImageItem)
    QRect sourcePixmapRect(int frame) const;
    QRectF drawAnimationRect() const;
};
