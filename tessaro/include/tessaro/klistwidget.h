#pragma once

#include "kwidget.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QVariant>

class KAbstractListModel;
class KListItemCreator;
class KListWidgetPrivate;

// A virtualised list view: the rows of a list model as a vertical stack of row widgets, with a
// vertical scroll bar shown only when the rows do not fit. Only the rows in sight have a live
// row widget; the item creator makes them and pools the ones that scroll out. One row can be
// selected; it may be taller than the others. All relayout waits for the event loop, so any
// number of changes in one pass costs one layout.
class TESSARO_EXPORT KListWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QMargins itemMargins READ itemMargins WRITE setItemMargins)
    Q_PROPERTY(int index READ selectIndex WRITE setSelectIndex)
    Q_PROPERTY(QObject *vscroll READ verticalScrollBar)

public:
    explicit KListWidget(QGraphicsItem *parent = nullptr);
    ~KListWidget() override;

    // Binds the model and lays the rows out for it. Returns the model bound before; the view
    // deletes only a model it made itself, so a model set here stays the caller's.
    KAbstractListModel *setModel(KAbstractListModel *model);
    KAbstractListModel *model() const;
    // Without a model the list is empty.
    int count() const;
    QMap<Qt::ItemDataRole, QVariant> itemData(int index) const;
    int itemsHeight() const;

    int selectIndex() const;
    // Ignores an index outside the rows and the current one; emits indexChanged otherwise.
    void setSelectIndex(int index);
    // No signal.
    void clearSelected();

    // These take effect at the next layout.
    void setItemHeight(int height, int selectedHeight);
    QMargins itemMargins() const;
    void setItemMargins(const QMargins &margins);
    void setItemBackgroundVariant(
        const QVariant &unselect, const QVariant &selected, const QVariant &hovered);
    QVariant itemUnselectBackgroundVariant() const;
    QVariant itemSelectedBackgroundVariant() const;
    QVariant itemHoveredBackgroundVariant() const;
    void setItemCustomVariant(const QVariant &value);
    QVariant itemCustomVariant() const;
    // Negative values count as 0; bottom is extra room below the last row.
    void setContentHiddenArea(int top, int bottom);
    // Null until the rows first outgrow the widget.
    QObject *verticalScrollBar() const;
    // Takes ownership; the widgets pooled by the old creator stay hidden children.
    void setItemCreator(KListItemCreator *creator);

    int findOneIndexByText(const QString &text) const;
    int indexOfText(const QString &text) const;
    QList<int> findAllIndexByText(const QString &text) const;
    // The live row widget's setAction; false for a row without one.
    bool tryToSetAction(int index, int action, const QVariant &in, QVariant &out);

    void construct() override;

Q_SIGNALS:
    void indexChanged(int i);
    void itemClicked(int i, Qt::MouseButton button);
    void clicked(Qt::MouseButton button);
    void itemDbClicked(int i, Qt::MouseButton button);

protected:
    KListWidget(KListWidgetPrivate &dd, QGraphicsItem *parent);
    bool event(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private Q_SLOTS:
    void on_scroll_valueChanged(qreal val);
    void on_model_itemsInserted(int idx, int n);
    void on_model_itemsRemoved(int idx, int n);
    void on_model_itemsMoved(int from, int to, int n);
    void on_model_itemsChanged(int idx, int n, QList<Qt::ItemDataRole> roles);
    void on_model_modelReset();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KListWidget)
    Q_DISABLE_COPY(KListWidget)
};
