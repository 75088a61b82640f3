/*
 * Measures and paints KMenu popups from the images, colours and margins of a MenuStyleData, and
 * hands other widgets to the Windows style. Measuring has to come first: sizeFromContents widens
 * the icon, text and arrow columns kept in the menu's KMenuPrivate, and drawControl lays out each
 * row from them. The mask image is cut into corner regions once, at construction; backgroundShape
 * moves these apart to fit the menu, and drawPrimitive fills that shape before the frame image
 * goes on top.
 */
#include "kmenustylehandler.h"

#include "kaction.h"
#include "kmenu.h"
#include "kmenu_p.h"
#include "ktheme.h"
#include "kutility.h"

#include <QtGui/QBitmap>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOptionMenuItem>

namespace {

// Space between the text column and the shortcut column.
constexpr int ShortcutGap = 20;
// Icons are measured and painted at their own size, up to this bound.
constexpr QSize IconBound(1024, 1024);

// Null for a null widget or one that is no KMenu, which sends callers to the base style. The const
// is cast away because painting and measuring write to the menu's private state.
KMenu *styledMenu(const QWidget *widget)
{
    return qobject_cast<KMenu *>(const_cast<QWidget *>(widget));
}

// The action an item draws itself through: a KAction that reports a size. Other actions,
// KActions without a size of their own included, are drawn by the style.
KAction *drawingAction(const QStyleOptionMenuItem *item)
{
    // KMenu::initStyleOption puts the action into styleObject; a plain QAction fails the cast and
    // gives null.
    KAction *action = qobject_cast<KAction *>(item->styleObject);
    return action && action->itemSize().isValid() ? action : nullptr;
}

// The label without its shortcut: "Open\tCtrl+O" gives "Open", and a text without a tab comes back
// whole.
QString textBeforeTab(const QString &text)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QPixmap iconPixmap(const QStyleOptionMenuItem *item)
{
    const bool enabled = item->state & QStyle::State_Enabled;
    // Uses the same actualSize call as sizeFromContents, so the pixmap fits the column measured
    // for it.
    return item->icon.pixmap(
        item->icon.actualSize(IconBound), enabled ? QIcon::Normal : QIcon::Disabled);
}

bool isChecked(const QStyleOptionMenuItem *item)
{
    return item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
}

QPixmap builtInImage(const char *name)
{
    return KTheme::getPixmap(QStringLiteral(":/image/theme/") + QLatin1String(name), false, false);
}

} // namespace

// QProxyStyle takes ownership of the style created here.
KMenuStyleHandler::KMenuStyleHandler()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
{
}

KMenuStyleHandler::KMenuStyleHandler(const MenuStyleData &data)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
    , m_data(data)
{
    // Reads m_data, so it can only run once the initialisers are done.
    computeCornerRegions();
}

KMenuStyleHandler::~KMenuStyleHandler() = default;

MenuStyleData KMenuStyleHandler::builtInData()
{
    MenuStyleData data;
    data.frameImage = builtInImage("frameimage.png");
    data.maskImage = builtInImage("maskimage.png");
    // The rim around the body. KMenu::createPopupMenu makes it the menu's contents margins, and
    // the shape and row code here takes it off the menu's rectangle.
    data.margins = QMargins(8, 8, 8, 8);
    data.hMargin = 8;
    data.vMargin = 8;
    data.itemLeftInset = 2;
    data.itemRightInset = 1;
    data.backgroundColor = Qt::white;
    data.checkImage = builtInImage("menucheck.png");
    data.checkDisabledImage = builtInImage("menucheckdisable.png");
    data.iconColumnMinWidth = 16;
    data.itemHeight = 25;
    data.itemMinWidth = 100;
    data.subMenuOverlap = 10;
    data.hoverImage = builtInImage("menuhover.png");
    data.separatorImage = builtInImage("menusperator.png");
    data.arrowImage = builtInImage("menuarrow.png");
    data.textColor = Qt::black;
    data.disabledTextColor = Qt::lightGray;
    return data;
}

const MenuStyleData &KMenuStyleHandler::styleData() const
{
    return m_data;
}

// Cuts the opaque part of the mask into quadrants, each still at its place in the image. With odd
// sizes the right and bottom parts get the extra pixel: a width of 21 splits into 10 and 11. A
// null mask leaves the regions empty.
void KMenuStyleHandler::computeCornerRegions()
{
    const QPixmap &mask = m_data.maskImage;
    if (mask.isNull())
        return;
    // A pixmap without an alpha channel has no mask to extract, so its whole rectangle counts as
    // opaque.
    const QRegion opaque = mask.hasAlphaChannel() ? QRegion(mask.mask()) : QRegion(mask.rect());
    const int w = mask.width(), h = mask.height();
    m_topLeft = opaque & QRect(0, 0, w / 2, h / 2);
    m_topRight = opaque & QRect(w / 2, 0, w - w / 2, h / 2);
    m_bottomLeft = opaque & QRect(0, h / 2, w / 2, h - h / 2);
    m_bottomRight = opaque & QRect(w / 2, h / 2, w - w / 2, h - h / 2);
}

// Assembles the body from a centre, edge strips and the mask's corners, so rounded corners keep
// their size however large the menu is. The result starts at (0, 0) whatever the position of
// menuRect.
QRegion KMenuStyleHandler::backgroundShape(const QRect &menuRect) const
{
    const QRect r(QPoint(0, 0), menuRect.size());
    // Without a mask the shape is the full rectangle, margins included.
    if (m_data.maskImage.isNull())
        return QRegion(r);
    const int w = m_data.maskImage.width(), h = m_data.maskImage.height();
    // Edges as coordinates, not QRect::right()/bottom(): on a menu lower than the mask the
    // inner area has a negative height and the corners overlap.
    const int innerLeft = w / 2, innerTop = h / 2;
    // For a 20 pixel wide mask and a 100 pixel wide menu, innerLeft is 10, innerRight is 90 and
    // the inner width is 80.
    const int innerRight = r.width() - (w - w / 2), innerBottom = r.height() - (h - h / 2);
    const int innerWidth = innerRight - innerLeft, innerHeight = innerBottom - innerTop;
    // The edge strips are intersected with this, which keeps the transparent margins out of the
    // shape; the corners rely on the mask's own transparency instead.
    const QRegion frame(r.marginsRemoved(m_data.margins));

    QRegion shape(QRect(innerLeft, innerTop, innerWidth, innerHeight));
    shape += frame & QRect(0, innerTop, innerLeft, innerHeight);
    shape += frame & QRect(innerLeft, 0, innerWidth, innerTop);
    shape += frame & QRect(innerRight, innerTop, r.width() - innerRight, innerHeight);
    shape += frame & QRect(innerLeft, innerBottom, innerWidth, r.height() - innerBottom);
    shape += m_topLeft;
    // The inner size is also the distance a corner has to travel: with the numbers above, the
    // right corners move from x 10 to x 90.
    shape += m_topRight.translated(innerWidth, 0);
    shape += m_bottomLeft.translated(0, innerHeight);
    shape += m_bottomRight.translated(innerWidth, innerHeight);
    return shape;
}

// For a KMenu only the panel and the frame are painted; other primitives are dropped without
// reaching the base style.
void KMenuStyleHandler::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    KMenu *menu = styledMenu(widget);
    if (!menu) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    KMenuPrivate *d = KMenuPrivate::get(menu);
    if (element == PE_PanelMenu) {
        // Computed anew on each panel paint, since the menu may have changed size, and kept as the
        // shape last painted.
        d->shapeRegion = backgroundShape(menu->rect());
        QPainterPath path;
        path.addRegion(d->shapeRegion);
        painter->fillPath(
            path, d->backgroundColor.isValid() ? d->backgroundColor : m_data.backgroundColor);
    } else if (element == PE_FrameMenu) {
        // Qt clips the frame to a border as wide as the panel width; the image is wider.
        painter->save();
        painter->setClipRect(menu->rect(), Qt::ReplaceClip);
        QRectF whole(menu->rect());
        KUtility::drawGridFrameFour(painter, whole, m_data.frameImage);
        painter->restore();
    }
}

void KMenuStyleHandler::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    KMenu *menu = styledMenu(widget);
    if (!menu) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Other parts of a menu, such as its empty area, get nothing drawn, so the panel's background
    // stays visible there.
    if (element != CE_MenuItem || !item)
        return;
    const KMenuPrivate *d = KMenuPrivate::get(menu);

    // The horizontal span comes from the menu and only the vertical one from the item. With the
    // built-in data a 200 pixel wide menu gives a row from x 10 that is 181 wide.
    const QRect row = menu->rect()
                          .marginsRemoved(m_data.margins)
                          .adjusted(m_data.itemLeftInset, 0, -m_data.itemRightInset, 0);
    QRectF itemRect(row.left(), item->rect.top(), row.width(), item->rect.height());
    const int tabWidth = item->reservedShortcutWidth;

    // Neither the hover image nor the hMargin padding has been applied yet, so the action gets the
    // bare row, plus the column widths it needs to line up with its neighbours.
    if (KAction *action = drawingAction(item)) {
        action->paintItem(
            painter, itemRect, d->iconColumnWidth, d->textColumnWidth, ShortcutGap, tabWidth);
        return;
    }
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        KUtility::drawStretchHMiddle(painter, itemRect, m_data.separatorImage, false);
        return;
    }
    // Comes before the padding is taken off, so the highlight spans the row while its contents
    // stay hMargin away from both ends.
    if (item->state & State_Selected)
        KUtility::drawGridFour(painter, itemRect, m_data.hoverImage);

    itemRect.adjust(m_data.hMargin, 0, -m_data.hMargin, 0);
    // The columns are treated as one block and the spare width decides where it starts. In a 165
    // pixel wide row with a 16 pixel icon column and 80 pixels of text, 69 are free: the block
    // starts 17 pixels in, or 34 if the menu had no such icon rule.
    const int content = d->iconColumnWidth + d->textColumnWidth + d->arrowColumnWidth + tabWidth
        + (tabWidth > 0 ? ShortcutGap : 0);
    const int free = int(itemRect.width() - content);
    // Without shortcut and arrow columns, a menu with icons keeps its text nearer the icons.
    const bool iconsOnly = d->iconColumnWidth > 0 && tabWidth == 0 && d->arrowColumnWidth == 0;
    const int startX = int(itemRect.left() + (iconsOnly ? free / 4 : free / 2));
    const qreal top = itemRect.top(), height = itemRect.height();
    const bool enabled = item->state & State_Enabled;

    // The icon cell stays at the left padding; startX shifts only the text and what follows it. An
    // item with an icon shows no check mark, in the same order of choice as sizeFromContents.
    QRectF iconCell(itemRect.left(), top, d->iconColumnWidth, height);
    if (!item->icon.isNull())
        KUtility::drawOneHVCenter(painter, iconCell, iconPixmap(item));
    else if (isChecked(item))
        KUtility::drawOneHVCenter(
            painter, iconCell, enabled ? m_data.checkImage : m_data.checkDisabledImage);

    qreal x = startX + d->iconColumnWidth;
    // Label and shortcut share these flags, so textAlignCenter centres each of them within its own
    // column.
    const int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter
        | Qt::TextShowMnemonic | (d->textAlignCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    QColor pen;
    // A valid colour set on the menu wins over the one from the style.
    if (enabled)
        pen = d->textColor.isValid() ? d->textColor : m_data.textColor;
    else
        pen = d->textDisableColor.isValid() ? d->textDisableColor : m_data.disabledTextColor;
    painter->save();
    painter->setFont(item->font);
    painter->setPen(pen);
    const int tab = item->text.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        painter->drawText(QRectF(x, top, d->textColumnWidth, height), flags, item->text);
        // A row without a shortcut still steps over the gap if the menu reserves shortcut space,
        // which keeps the arrows of all rows in line.
        x += d->textColumnWidth + (tabWidth > 0 ? ShortcutGap : 0);
    } else {
        painter->drawText(QRectF(x, top, d->textColumnWidth, height), flags, item->text.left(tab));
        x += d->textColumnWidth + ShortcutGap;
        painter->drawText(QRectF(x, top, tabWidth, height), flags, item->text.mid(tab + 1));
    }
    painter->restore();
    x += tabWidth;

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The arrow is centred in whatever is left between the shortcut column and the right
        // padding.
        QRectF arrowCell(x, top, itemRect.right() - x, height);
        // The arrow points the way the submenu opens.
        QMenu *sub = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->menu() && action->text() == item->text)
                sub = action->menu();
        }
        // With no matching entry sub stays null and the arrow is drawn unmirrored.
        if (sub && KMenuPrivate::submenuOpensLeft(menu, sub)) {
            const QPixmap left
                = QPixmap::fromImage(m_data.arrowImage.toImage().mirrored(true, false));
            KUtility::drawOneHVCenter(painter, arrowCell, left);
        } else {
            KUtility::drawOneHVCenter(painter, arrowCell, m_data.arrowImage);
        }
    }
}

int KMenuStyleHandler::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (!styledMenu(widget))
        return QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuVMargin:
        return m_data.vMargin;
    case PM_SubMenuOverlap:
        // Negated so that a positive value in the data pulls the submenu back over its parent:
        // with the built-in 10, an entry whose right() is 199 puts the submenu at 199 + 1 - 10 =
        // 190.
        return -m_data.subMenuOverlap;
    default:
        // Zero keeps Qt's other spacing out of the layout, PM_MenuHMargin among it; the room at
        // the sides comes from the contents margins and the item insets.
        return 0;
    }
}

// For ordinary items this also updates the shared columns, so the width returned covers the widest
// columns met so far and depends on the items measured before. The size passed in is not used for
// menu items.
QSize KMenuStyleHandler::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    KMenu *menu = styledMenu(widget);
    if (!menu)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuItem || !item)
        return size;

    // The width is a token one: drawControl stretches the image across the row, so only the height
    // matters.
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(10, m_data.separatorImage.height());

    // What a row needs besides its columns; 2 + 1 + 2 * 8 = 19 with the built-in data.
    const int insets = m_data.itemLeftInset + m_data.itemRightInset + 2 * m_data.hMargin;
    if (KAction *action = drawingAction(item)) {
        // An action that draws itself leaves the shared columns untouched and only has its height
        // raised to itemHeight.
        const QSize own = action->itemSize();
        return QSize(own.width() + insets, qMax(own.height(), m_data.itemHeight));
    }

    KMenuPrivate *d = KMenuPrivate::get(menu);
    int iconColumn = 0;
    if (!item->icon.isNull()) {
        const QSize icon = item->icon.actualSize(IconBound);
        // The longer side counts because the value serves as column width and as minimum row
        // height: a 16 x 32 icon asks for 32 in both.
        iconColumn = qMax(icon.width(), icon.height());
    } else if (isChecked(item)) {
        iconColumn = qMax(m_data.checkImage.width(), m_data.checkImage.height());
    }
    if (iconColumn > 0) {
        iconColumn = qMax(iconColumn, m_data.iconColumnMinWidth);
        d->iconColumnWidth = qMax(d->iconColumnWidth, iconColumn);
    }

    const QFontMetrics metrics(item->font);
    const QString text = textBeforeTab(item->text);
    const int textWidth = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
    d->textColumnWidth = qMax(d->textColumnWidth, textWidth);
    // The sizes differ only if a tab was cut off. Nothing here clears the flag, so rows measured
    // later reserve the gap too.
    if (text.size() != item->text.size())
        d->hasShortcut = true;
    else if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        d->arrowColumnWidth = m_data.arrowImage.width() + 4;

    // Only the gap before the shortcut is counted, as QMenu adds the width of the shortcut texts
    // itself.
    const int width = insets + d->iconColumnWidth + d->textColumnWidth + d->arrowColumnWidth
        + (d->hasShortcut ? ShortcutGap : 0);
    // With the built-in data, a 16 pixel icon column and 60 pixels of text make 19 + 16 + 60 = 95,
    // raised to the minimum of 100. The height follows this item's own icon, not the shared
    // column.
    return QSize(qMax(width, m_data.itemMinWidth), qMax(iconColumn, m_data.itemHeight));
}
