#pragma once

#include "kwidget.h"

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtGui/QPixmap>

class KMaskImageItemPrivate;

// An image cut to a mask: the alpha channel of a mask image, or a rectangle or ellipse. With
// maskMouse on, presses, releases, double clicks and hover events count only inside the mask and
// reach the owner through mouseEvent; outside it they fall through to the items below.
class TESSARO_EXPORT KMaskImageItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString maskImage READ maskImage WRITE setMaskImage)
    Q_PROPERTY(QRect maskRect READ maskRect WRITE setMaskRect)
    Q_PROPERTY(QRect maskEllipse READ maskEllipse WRITE setMaskEllipse)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(bool maskMouse READ maskMouse WRITE setMaskMouse)

public:
    explicit KMaskImageItem(QGraphicsItem *parent = nullptr);
    ~KMaskImageItem() override;

    // The mask setters are write-only (the getters read empty) and do not repaint.
    QString maskImage() const { return QString(); }
    void setMaskImage(const QString &name);
    QRect maskRect() const { return QRect(); }
    void setMaskRect(const QRect &rect);
    QRect maskEllipse() const { return QRect(); }
    void setMaskEllipse(const QRect &rect);
    QString imagePath() const;
    void setImagePath(const QString &path);
    bool maskMouse() const;
    void setMaskMouse(bool on);
    QPixmap pixmap() const;
    void setPixmap(const QPixmap &pixmap);

    // count random points inside the item's shape (the mask, or else the whole rectangle), in
    // item coordinates or mapped to mapTo. Seeded from the millisecond clock on every call, so
    // two calls within one millisecond give the same points. False when the shape is empty.
    bool getBatchRandomPoint(QList<QPoint> &points, int count, QGraphicsItem *mapTo = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

Q_SIGNALS:
    // A QGraphicsSceneMouseEvent or QGraphicsSceneHoverEvent that arrived inside the mask.
    void mouseEvent(QEvent *event);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KMaskImageItem)
    Q_DISABLE_COPY(KMaskImageItem)
    bool filterMessage(QPointF pos) const;
    void filterEvent(QEvent *event, QPointF pos);
};
