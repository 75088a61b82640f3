#pragma once

#include "core/kwidget_p.h"
#include "ktreeitem.h"

#include <QtCore/QPointer>

class KAbstractTreeModel;
class KImageItem;
class KLabel;

class TESSARO_AUTOTEST_EXPORT KTreeItemPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KTreeItem)

public:
    ~KTreeItemPrivate() override;

    QPointer<KTreeWidget> treeView;
    // The tree's model when the row was made; nodes are read through the tree.
    QPointer<KAbstractTreeModel> model;
    // No node until the tree binds one.
    qint64 nodeId = -1;
    QMap<Qt::ItemDataRole, QVariant> data;
    QPointer<KLabel> label;
    QPointer<KImageItem> image;
};
