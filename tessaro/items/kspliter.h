#pragma once

#include "kframeitem.h"

// A bar of the multi-pane split widget. Without frame images it draws three 1-pixel lines
// along itself.
class TESSARO_AUTOTEST_EXPORT KSpliter : public KFrameItem {
public:
    // The bar as a child of parent, sized (size, size) at the origin, with the split cursor and
    // stretch type of the orientation; an empty image list keeps the plain drawing.
    static KSpliter *create(QGraphicsItem *parent, Qt::Orientation orientation, int number,
        const QString &images, int size);

    bool isPressed() const { return m_pressed; }
    void setPressed(bool pressed);
    bool isHorizontal() const { return m_horizontal; }
    int number() const { return m_number; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

private:
    explicit KSpliter(QGraphicsItem *parent);

    bool m_pressed = false;
    bool m_horizontal = true;
    int m_number = 0;
};
