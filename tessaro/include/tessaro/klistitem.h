#pragma once

#include "kwidget.h"

#include <QtCore/QMap>
#include <QtCore/QVariant>

class KListItemPrivate;
class KListWidget;
class KListWidgetPrivate;

// The row widget of KListWidget: an optional icon before a text label, bound to one row of the
// list's model and moved from row to row as the list scrolls. Subclasses show richer rows;
// they construct with the list as their only argument (see KListItemCreatorT).
class TESSARO_EXPORT KListItem : public KWidget {
    Q_OBJECT

public:
    explicit KListItem(KListWidget *list);
    ~KListItem() override;

    KListWidget *listView() const;
    int index() const;
    bool itemSelected() const;
    QString itemText() const;
    // The icon's resource path; empty when the row has none.
    QString itemIcon() const;
    // The string form of the row's value for the role.
    QVariant itemData(Qt::ItemDataRole role) const;
    QVariant customVariant() const;

protected:
    KListItem(KListItemPrivate &dd, KListWidget *list);

    // Rebuilds the content from the bound row's data.
    virtual void itemReset();
    // The three states apply a background that holds a QColor; any other value is ignored.
    virtual void setSelected(const QVariant &background);
    virtual void setUnselected(const QVariant &background);
    virtual void setHovered(const QVariant &background);
    virtual bool setAction(int action, const QVariant &in, QVariant &out);

    // The bound row's role map.
    QMap<Qt::ItemDataRole, QVariant> rowData() const;

private:
    friend class KListWidget;
    friend class KListWidgetPrivate;
    Q_DECLARE_PRIVATE_D(kd_ptr, KListItem)
    Q_DISABLE_COPY(KListItem)

    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void resetIndex(int index);
};
