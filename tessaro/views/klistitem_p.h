#pragma once

#include "core/kwidget_p.h"
#include "klistitem.h"

#include <QtCore/QPointer>

class KAbstractListModel;
class KImageItem;
class KLabel;
class KListWidget;

class TESSARO_AUTOTEST_EXPORT KListItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KListItem)

public:
    ~KListItemPrivate() override;

    QPointer<KListWidget> listView;
    // The list's model when the row was made; rows are read through the list.
    QPointer<KAbstractListModel> model;
    int index = -1;
    QMap<Qt::ItemDataRole, QVariant> data;
    // Made by the first itemReset, and by the first one that sees an icon.
    QPointer<KLabel> label;
    QPointer<KImageItem> image;
};
