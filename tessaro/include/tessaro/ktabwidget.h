#pragma once

#include "kwidget.h"

class KTabItem;
class KTabWidgetPrivate;

// A tab bar: KTabItems laid out by the bar's own layout, of which at most one is selected.
// Clicking a tab selects it and announces the choice, for example to switch stacked pages.
class TESSARO_EXPORT KTabWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(int index READ selectIndex WRITE setSelectIndex)

public:
    explicit KTabWidget(QGraphicsItem *parent = nullptr);
    ~KTabWidget() override;

    void addTabItem(KTabItem *tab);
    void addItem(KWidget *item) override;
    // The tab leaves the list when it leaves the bar; the selected index is not shifted.
    void removeItem(KWidget *item) override;
    void construct() override;

    int itemCount() const;
    int indexOfItem(KTabItem *tab) const;
    KTabItem *itemOfIndex(int index) const;
    int selectIndex() const;
    // -1 unselects every tab; an index past the last tab is only stored.
    void setSelectIndex(int index);
    // Checks tab and unchecks every other listed tab.
    void doTabSelected(KTabItem *tab);

Q_SIGNALS:
    void tabSelected(KTabItem *tab);
    void indexSelected(int index);

protected:
    void childEvent(QChildEvent *event) override;

private Q_SLOTS:
    void on_tab_state_changed();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KTabWidget)
    Q_DISABLE_COPY(KTabWidget)
    void dropTab(const QObject *object);
};
