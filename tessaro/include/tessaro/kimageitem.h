#pragma once

#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

class KImageItemPrivate;

// One pixmap inside the item's rectangle: loaded through the theme by resource name (tinted when
// the item follows the theme) or given directly, scaled by a factor or fitted to the item,
// placed by an alignment inside margins, optionally rotated and framed by a one-pixel border.
class TESSARO_EXPORT KImageItem : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(bool autoAdjust READ autoAdjust WRITE setAutoAdjust)
    Q_PROPERTY(bool handHover READ handHover WRITE setHandHover)
    Q_PROPERTY(bool acceptClick READ acceptClick WRITE setAcceptClick)
    Q_PROPERTY(QMargins imageMargins READ imageMargins WRITE setImageMargins)
    Q_PROPERTY(Qt::Alignment imageAlignment READ imageAlignment WRITE setImageAlignment)
    Q_PROPERTY(QColor effectColor READ effectColor WRITE setEffectColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int borderPixel READ borderPixel WRITE setBorderPixel)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
    Q_PROPERTY(QSize pixmapSize READ pixmapSize)

public:
    explicit KImageItem(QGraphicsItem *parent = nullptr);
    ~KImageItem() override;

    QString imagePath() const;
    void setImagePath(const QString &path);
    QPixmap pixmap() const;
    // A pixmap of the caller's: it has no path and stays as given across theme changes.
    void setPixmap(const QPixmap &pixmap);
    QSize pixmapSize() const;
    // Size factor while autoAdjust is off (hides QGraphicsItem::scale).
    qreal scale() const;
    void setScale(qreal scale);
    bool autoAdjust() const;
    // On: the image is fitted into the margin rectangle, growing or shrinking.
    void setAutoAdjust(bool on);
    bool handHover() const;
    void setHandHover(bool on);
    bool acceptClick() const;
    void setAcceptClick(bool on);
    QMargins imageMargins() const;
    void setImageMargins(const QMargins &margins);
    Qt::Alignment imageAlignment() const;
    void setImageAlignment(Qt::Alignment alignment);
    QColor effectColor() const;
    void setEffectColor(const QColor &color);
    QColor borderColor() const;
    void setBorderColor(const QColor &color);
    int borderPixel() const;
    void setBorderPixel(int pixels);
    // Degrees about the centre of the item's rectangle (hides QGraphicsItem::rotation).
    qreal rotation() const;
    void setRotation(qreal degrees);

    // Where paint draws the image, in item coordinates before rotation.
    QRectF imageRect() const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

Q_SIGNALS:
    void clicked();
    void pressed(QPointF pt);
    void released(QPointF pt);
    void enter();
    void leave();

protected:
    void doThemeChange() override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KImageItem)
    Q_DISABLE_COPY(KImageItem)
    QRect marginRect() const;
    int borderWidth() const;
    QSize drawScaleSize(int border) const;
    void drawBorder(QPainter *painter);
};
