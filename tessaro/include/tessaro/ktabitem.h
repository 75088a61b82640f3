#pragma once

#include "kframeitem.h"

// One tab of a tab bar: a clickable, hoverable frame item whose checked states show it
// selected. Takes short image lists of 2, 3 or 6 entries and expands them to the 8 states.
class TESSARO_EXPORT KTabItem : public KFrameItem {
    Q_OBJECT
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)

public:
    explicit KTabItem(QGraphicsItem *parent = nullptr);
    ~KTabItem() override;

    // Reads the expanded list.
    QString imagePath() const { return KFrameItem::imagePath(); }
    void setImagePath(const QString &path);

private:
    Q_DISABLE_COPY(KTabItem)
};
