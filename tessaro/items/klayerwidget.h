#pragma once

#include "kwidget.h"

class KLayerWidgetPrivate;

// A placeholder that turns its child widgets into layers: after construction they live beside
// it, as children of its own parent, stacked on its rectangle and resized with it. Laid out by
// its parent's Qt layout, it is a plain container instead. A placeholder without a parent item
// keeps its layers inside itself until it gets one.
class TESSARO_AUTOTEST_EXPORT KLayerWidget : public KWidget {
    Q_OBJECT

public:
    explicit KLayerWidget(QGraphicsItem *parent = nullptr);
    ~KLayerWidget() override;

    void addItem(KWidget *item) override;
    void removeItem(KWidget *item) override;
    void construct() override;
    QList<KWidget *> layers() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KLayerWidget)
    Q_DISABLE_COPY(KLayerWidget)
    void adoptLayer(KWidget *layer);
    void dropLayer(const QObject *object);
    void watchParent(QGraphicsItem *parent);
    // The layers' rectangle: the placeholder's geometry beside it, its own rectangle inside it.
    void placeLayer(KWidget *layer);
};
