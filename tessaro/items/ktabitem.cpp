#include "ktabitem.h"

#include "kframeitem_p.h"

namespace {

// Short lists name fewer images than a frame item has states; these patterns spread them.
QString expandTabImages(const QString &path)
{
    const QStringList parts = splitStateList(path);
    const char *pattern = nullptr;
    switch (parts.size()) {
    case 2:
        pattern = "%1|%1|%1|%1|%2|%2|%2|%2";
        break;
    case 3:
        pattern = "%1|%2|%2|%1|%3|%3|%3|%3";
        break;
    case 6:
        pattern = "%1|%2|%3|%3|%4|%5|%6|%6";
        break;
    default:
        return path;
    }
    QString expanded = QString::fromLatin1(pattern);
    for (const QString &part : parts)
        expanded = expanded.arg(part);
    return expanded;
}

} // namespace

KTabItem::KTabItem(QGraphicsItem *parent)
    : KFrameItem(parent)
{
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

void KTabItem::setImagePath(const QString &path)
{
    KFrameItem::setImagePath(expandTabImages(path));
}
