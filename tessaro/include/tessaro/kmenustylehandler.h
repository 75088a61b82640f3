#pragma once

#include "tessaro_global.h"

#include <QtCore/QMargins>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtGui/QRegion>
#include <QtWidgets/QProxyStyle>

// The look of one menu style: images, colours and the measures of the item layout.
struct TESSARO_EXPORT MenuStyleData {
    QPixmap frameImage;
    // Its opaque pixels give the shape of the menu's four corners.
    QPixmap maskImage;
    // Transparent band between the window edge and the visible frame; also the menu's contents
    // margins.
    QMargins margins;
    int hMargin = 3;
    int vMargin = 5;
    int itemLeftInset = 2;
    int itemRightInset = 2;
    QColor backgroundColor;
    QPixmap checkImage;
    QPixmap checkDisabledImage;
    int iconColumnMinWidth = 0;
    int itemHeight = 0;
    int itemMinWidth = 100;
    // The submenu is pulled this far over its parent menu.
    int subMenuOverlap = 10;
    QPixmap hoverImage;
    // Its height is the separator's height.
    QPixmap separatorImage;
    QPixmap arrowImage;
    QColor textColor;
    QColor disabledTextColor;
};

// The style a KMenu is painted and measured with. Menus share it: everything that belongs to
// one menu (column widths, colours, shape) lives in that menu. Widgets that are not a KMenu get
// the plain Windows look.
class TESSARO_EXPORT KMenuStyleHandler : public QProxyStyle {
public:
    KMenuStyleHandler();
    explicit KMenuStyleHandler(const MenuStyleData &data);
    ~KMenuStyleHandler() override;

    // The framework's own look, its images taken from the built-in resources.
    static MenuStyleData builtInData();

    const MenuStyleData &styleData() const;
    // The shape of the visible menu body for a menu window of the given size: the inner area,
    // the frame's straight edges and the corners cut out of the mask image.
    QRegion backgroundShape(const QRect &menuRect) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override;

private:
    Q_DISABLE_COPY(KMenuStyleHandler)
    void computeCornerRegions();

    MenuStyleData m_data;
    QRegion m_topLeft;
    QRegion m_topRight;
    QRegion m_bottomLeft;
    QRegion m_bottomRight;
};
