#pragma once

#include "kwidget.h"

#include <QtCore/QAbstractAnimation>

class KStackedWidgetPrivate;

// Pages of which one is shown at a time, each filling the container. A page change either
// swaps at once or slides the old page out and the new one in. With auto-switch on, the next
// page follows after an interval while the container is visible.
class TESSARO_EXPORT KStackedWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(EffectType effect READ effectType WRITE setEffectType)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool autoSwitch READ autoSwitch WRITE setAutoSwitch)
    Q_PROPERTY(int index READ currentIndex WRITE setCurrentIndex)

public:
    enum EffectType { NoEffect = 0, SlideInOut = 1 };
    Q_ENUM(EffectType)

    explicit KStackedWidget(QGraphicsItem *parent = nullptr);
    ~KStackedWidget() override;

    EffectType effectType() const;
    void setEffectType(EffectType effect);
    int interval() const;
    // A switch already scheduled keeps its time.
    void setInterval(int msec);
    bool autoSwitch() const;
    void setAutoSwitch(bool on);

    // An index outside 0..count() appends. Returns the page's index.
    int insertWidget(int index, KWidget *widget);
    void addItem(KWidget *widget) override;
    // Neither removal changes the current index, the parentage or any visibility.
    void removeItem(KWidget *widget) override;
    void removeItem(int index);
    void construct() override;

    int count() const;
    KWidget *widgetAt(int index) const;
    int widgetIndex(const KWidget *widget) const;
    KWidget *widgetAtByName(const QString &name) const;
    int currentIndex() const;
    void setCurrentWidget(const KWidget *widget);

    // Pages are never managed by a Qt layout.
    QGraphicsLayout *layout() const { return nullptr; }
    void setLayout(QGraphicsLayout *) { }

public Q_SLOTS:
    // Stores also an index that names no page, so that a description may set it before the
    // pages exist.
    void setCurrentIndex(int index);
    void on_autoswitch_page();
    void onAnimationFinished();
    void onAnimationStateChanged(
        QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void visibleEvent(bool visible) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KStackedWidget)
    Q_DISABLE_COPY(KStackedWidget)
    void _resetLayout();
    void doAutoSwitch();
};
