#pragma once

#include "core/kwidget_p.h"
#include "ksplitwidgetext.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QVector>

class KSpliter;

class TESSARO_AUTOTEST_EXPORT KSplitWidgetExtPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KSplitWidgetExt)

public:
    // One widget's part in a size computation, along the orientation.
    struct Record {
        KWidget *widget = nullptr;
        double minimum = 0;
        double maximum = 0;
        double size = 0;
        int change = 0;
        bool full = false;
    };

    int orientation = Qt::Horizontal;
    int barCounter = 0;
    // Widget 0, bar 0, widget 1, bar 1, ..., widget n-1: widget i at 2i, its bar at 2i + 1.
    QList<KWidget *> elements;
    bool needRelayout = false;
    bool dragging = false;
    QPointF lastPos;
    int pressedPos = -1;
    QString splitBarImage;
    int splitBarSize = 3;

    bool horizontal() const { return orientation == Qt::Horizontal; }
    qreal extentOf(const QSizeF &size) const { return horizontal() ? size.width() : size.height(); }
    qreal extentOf(const KWidget *element) const { return extentOf(element->geometry().size()); }
    // List position of the element that is this object, or -1; safe for an object that is
    // being destroyed.
    int positionOf(const QObject *object) const;

    // The widget's index, or -1 when refused.
    int insert(KWidget *item, int index);
    void removeAt(int position);
    Record recordFor(KWidget *widget) const;
    // The widgets on one side of a list position, nearest first.
    QVector<Record> side(int position, int step) const;
    // Spreads amount over the records in proportion to their sizes; returns what is left.
    static int spread(QVector<Record *> &records, int amount);
    static int spreadOnce(QVector<Record *> &records, int amount);
    // Gives amount to the records nearest first, each up to its limit; returns what they took.
    static int giveNearestFirst(QVector<Record> &records, int amount);
    // Every element at its present extent plus its change, in a row or column of size s.
    void place(const QSizeF &s, const QHash<KWidget *, int> &changes);
    void layoutFor(const QSizeF &s);
    void moveBar(qreal delta);
};
