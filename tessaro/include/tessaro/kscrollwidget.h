#pragma once

#include "kscrollarea.h"

#include <QtCore/QPointer>

class KSpacer;

// A scroll area whose content is a box that takes the children and the layout kind of a
// description: a column scrolls vertically at the viewport's width, a row horizontally at the
// viewport's height. The content does not follow pointer drags.
class TESSARO_EXPORT KScrollWidget : public KScrollArea {
    Q_OBJECT

public:
    explicit KScrollWidget(QGraphicsItem *parent = nullptr);
    ~KScrollWidget() override;

    void addItem(KWidget *item) override;
    void removeItem(KWidget *item) override;
    LayoutType layoutType() const override;
    // VBox turns the horizontal bar off and lets the box's height follow its children; HBox
    // does the same across.
    void setLayoutType(LayoutType type) override;

private:
    Q_DISABLE_COPY(KScrollWidget)
    // Guarded: replacing the content hands the box to the caller, who may delete it.
    QPointer<KSpacer> m_itemBox;
};
