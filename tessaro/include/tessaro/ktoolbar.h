#pragma once

#include "kwidget.h"

class KToolBarPrivate;

// A row (layout "HBox") or column ("VBox") of named buttons. It remembers each button's width
// and the spacing after it when the description is built, so buttons can be hidden by name
// (their place collapses) and shown again (their place comes back), with no spacing left after
// the last visible button. It can also connect every button's clicked() to a receiver's slot
// "on_<button name>_triggered()".
class TESSARO_EXPORT KToolBar : public KWidget {
    Q_OBJECT

public:
    explicit KToolBar(QGraphicsItem *parent = nullptr);
    ~KToolBar() override;

    // The first descendant widget of that name (direct children first), or null.
    Q_INVOKABLE KWidget *findButton(const QString &objectName) const;
    // Collapses a visible button: width 0, spacing 0, hidden; nothing when it is hidden.
    Q_INVOKABLE void hideButton(const QString &objectName);
    // Restores a hidden button to its recorded width and spacing; nothing for a visible button
    // or one that was not in the layout when the description was built.
    Q_INVOKABLE void showButton(const QString &objectName);
    // Connects each button's clicked() to receiver's on_<name>_triggered() where it has one.
    // Calling it twice connects twice.
    Q_INVOKABLE void connectSignalToSlot(const QObject *receiver);

    // Records the buttons of a VBox or HBox layout; a button hidden already takes no room.
    void construct() override;

private Q_SLOTS:
    void on_child_visibleChanged();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KToolBar)
    Q_DISABLE_COPY(KToolBar)
    void collapse(KWidget *button);
    void restore(KWidget *button);
    void trimRightItemSpacing();
};
