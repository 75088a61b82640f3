#pragma once

#include "kwidget.h"

#include <QtCore/QAbstractAnimation>

class KFlipWidgetPrivate;

// Two pages, front and back, turned over by a half rotation about the vertical axis: 500 ms,
// shrinking to 70 % half-way, the pages swapping when the widget stands edge-on. A state
// machine holds one state per page; while a turn runs, the view is switched to full viewport
// updates and smooth rendering and gets its own settings back afterwards.
class TESSARO_EXPORT KFlipWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(bool example READ useExample WRITE setUseExample)

public:
    explicit KFlipWidget(QGraphicsItem *parent = nullptr);
    ~KFlipWidget() override;

    // Write-only: any value adds a labelled pair of example pages.
    bool useExample() const { return false; }
    void setUseExample(bool on);

    // The two pages, for the caller to fill.
    KWidget *frontPage() const;
    KWidget *backPage() const;

    // Turns to the page that is not visible now.
    Q_INVOKABLE void flip();
    // Shows the chosen page without animation, once the event loop restarts the machine.
    Q_INVOKABLE void activate(bool front);

Q_SIGNALS:
    void activeFront();
    void activeBack();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private Q_SLOTS:
    void on_animation_stateChanged(
        QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KFlipWidget)
    Q_DISABLE_COPY(KFlipWidget)
    void on_animation_start();
    void on_animation_stop();
};
