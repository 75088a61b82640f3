/*
 * A frame item preset as a tab, with themed state images and with hover and click turned on.
 */
#include "ktabitem.h"

#include "kframeitem_p.h"

KTabItem::KTabItem(QGraphicsItem *parent)
    : KFrameItem(parent)
{
    // This calls the class's own setImagePath(), so the default list is expanded like one set
    // later.
    setImagePath(QStringLiteral(":/image/theme/tabframe_unselect.png|"
                                ":/image/theme/tabframe_hover.png|"
                                ":/image/theme/tabframe_select.png|"
                                ":/image/theme/tabframe_disable.png|"
                                ":/image/theme/tabframe_select.png|"
                                ":/image/theme/tabframe_hover.png|"
                                ":/image/theme/tabframe_unselect.png|"
                                ":/image/theme/tabframe_disable.png|"));
    setFrameType(GridFour);
    setAcceptHover(true);
    setAcceptClick(true);
}

KTabItem::~KTabItem() = default;

// The list passes through expandToggleStateList() before the base class gets it, so callers give
// the unexpanded form.
void KTabItem::setImagePath(const QString &path)
{
    KFrameItem::setImagePath(expandToggleStateList(path));
}
