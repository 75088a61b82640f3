#pragma once

#include "tessaro_global.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QVariant>

// The data side of a list view: rows of role maps (display text, decoration icon path, user
// data under Qt::UserRole + 1). Views pull rows through count() and data() and follow the
// signals, which go out synchronously before the changing call returns.
class TESSARO_EXPORT KAbstractListModel : public QObject {
    Q_OBJECT

public:
    explicit KAbstractListModel(QObject *parent = nullptr);
    ~KAbstractListModel() override;

    virtual int count() const = 0;
    virtual QMap<Qt::ItemDataRole, QVariant> data(int index) const = 0;
    // Both return false and change nothing unless a subclass gives them a meaning.
    virtual bool setData(int index, const QMap<Qt::ItemDataRole, QVariant> &data);
    virtual bool setAction(int action, const QVariant &in, QVariant &out);

    bool isEmpty() const { return count() == 0; }

Q_SIGNALS:
    // n rows now stand at index .. index + n - 1; the rows behind moved back by n.
    void itemsInserted(int index, int n);
    // The n rows at index .. index + n - 1 are gone; the rows behind moved forward by n.
    void itemsRemoved(int index, int n);
    void itemsMoved(int from, int to, int n);
    void itemsChanged(int index, int n, QList<Qt::ItemDataRole> roles);
    void modelReset();

private:
    Q_DISABLE_COPY(KAbstractListModel)
};
