#pragma once

#include "ktreewidget.h"

class KCommonTreeWidgetPrivate;

// A tree view with its own KCommonTreeModel, filled through the widget by node id. The node
// operations always address the owned model, also after a caller bound another one with
// setModel(); moves, batches and node data are reached through model().
class TESSARO_EXPORT KCommonTreeWidget : public KTreeWidget {
    Q_OBJECT

public:
    explicit KCommonTreeWidget(QGraphicsItem *parent = nullptr);
    ~KCommonTreeWidget() override;

    using ItemData = QMap<Qt::ItemDataRole, QVariant>;

    qint64 nodeRoot() const;
    qint64 addChild(qint64 parent, const QString &text);
    qint64 addChild(qint64 parent, const QString &text, const QVariant &data);
    qint64 addChild(qint64 parent, const QString &icon, const QString &text, const QVariant &data);
    qint64 addChild(qint64 parent, const ItemData &data);
    qint64 insertAfter(qint64 sibling, const QString &text);
    qint64 insertAfter(qint64 sibling, const QString &text, const QVariant &data);
    qint64 insertAfter(
        qint64 sibling, const QString &icon, const QString &text, const QVariant &data);
    qint64 insertAfter(qint64 sibling, const ItemData &data);
    qint64 insertBefore(qint64 sibling, const QString &text);
    qint64 insertBefore(qint64 sibling, const QString &text, const QVariant &data);
    qint64 insertBefore(
        qint64 sibling, const QString &icon, const QString &text, const QVariant &data);
    qint64 insertBefore(qint64 sibling, const ItemData &data);
    void removeNode(qint64 id);
    void removeChilds(qint64 id);
    void removeAll();
    int count() const;
    int childCount(qint64 id) const;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KCommonTreeWidget)
    Q_DISABLE_COPY(KCommonTreeWidget)
};
