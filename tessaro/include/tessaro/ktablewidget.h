#pragma once

#include "kwidget.h"

class KTableWidgetPrivate;

// Widgets placed in rows, left to right, each at its preferred size; a widget that would reach
// the right edge starts a new row. Uses no Qt layout; changes take effect at the next layout
// pass (updateLayout() or a resize).
class TESSARO_EXPORT KTableWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QMargins margins READ margins WRITE setMargins)
    Q_PROPERTY(QSizeF spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(qreal hspacing READ hspacing WRITE setHSpacing)
    Q_PROPERTY(qreal vspacing READ vspacing WRITE setVSpacing)

public:
    explicit KTableWidget(QGraphicsItem *parent = nullptr);
    ~KTableWidget() override;

    // Space around the content; unlike KWidget's margins these need no Qt layout.
    QMargins margins() const;
    void setMargins(const QMargins &margins);
    // Width: between neighbours in a row; height: between rows.
    QSizeF spacing() const;
    void setSpacing(const QSizeF &spacing);
    qreal hspacing() const;
    void setHSpacing(qreal spacing);
    qreal vspacing() const;
    void setVSpacing(qreal spacing);

    void addItem(KWidget *item) override;
    // Detaches the widget without deleting it.
    void removeItem(KWidget *item) override;
    // Deletes every widget.
    Q_INVOKABLE void removeAll();
    int itemCount() const;
    Q_INVOKABLE void updateLayout();
    // The height the rows need, without the margins; with apply false nothing moves.
    int calcMinimumHeight(bool apply);
    void doLayout(bool apply);

    LayoutType layoutType() const override;
    void setLayoutType(LayoutType type) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KTableWidget)
    Q_DISABLE_COPY(KTableWidget)
};
