#pragma once

#include "tessaro_global.h"

#include <QtCore/QMargins>
#include <QtCore/QScopedPointer>
#include <QtWidgets/QGraphicsLayout>

class QGraphicsFlowLayoutPrivate;

// Places items left to right at their current sizes and wraps to a new line when an item would
// pass the right edge; the first item of a line never wraps. The layout does not resize its
// items and does not own them. Items are placed when the layout gets a geometry and in
// updateGeometry().
class TESSARO_EXPORT QGraphicsFlowLayout : public QGraphicsLayout {
public:
    explicit QGraphicsFlowLayout(QGraphicsLayoutItem *parent = nullptr);
    ~QGraphicsFlowLayout() override;

    // Appends the item unless it is already in the layout.
    void addItem(QGraphicsLayoutItem *item);
    void removeItem(QGraphicsLayoutItem *item);

    // vertical: the gap between lines; otherwise between neighbours on a line. Stored as whole
    // pixels; a negative spacing reads as 0.
    void setSpacing(bool vertical, qreal spacing);
    qreal spacing(bool vertical) const;

    using QGraphicsLayout::setContentsMargins;
    void setContentsMargins(const QMargins &margins);
    void getContentsMargins(qreal *left, qreal *top, qreal *right, qreal *bottom) const override;

    void setGeometry(const QRectF &rect) override;
    void updateGeometry() override;
    // The component-wise largest minimum size of the items plus the margins, as minimum and
    // preferred size; no maximum, so the layout can take the width it is given and wrap in it.
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    // The height the items need when placed into the given width.
    int heightForWidth(int width) const;

    void invalidate() override;
    void widgetEvent(QEvent *event) override;
    int count() const override;
    QGraphicsLayoutItem *itemAt(int index) const override;
    void removeAt(int index) override;

private:
    qreal doLayout(const QRectF &rect, bool measureOnly) const;

    QScopedPointer<QGraphicsFlowLayoutPrivate> d_flow;
    Q_DECLARE_PRIVATE_D(d_flow, QGraphicsFlowLayout)
    Q_DISABLE_COPY(QGraphicsFlowLayout)
};
