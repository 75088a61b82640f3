#pragma once

#include "klistitem.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

class KListWidget;

// Makes the row widgets of a list and pools the ones the list hands back. The pooled widgets
// stay children of the list; deleting the creator forgets them without deleting them.
class TESSARO_EXPORT KListItemCreator {
public:
    KListItemCreator();
    virtual ~KListItemCreator();

    // A pooled widget (still bound to its last row) or a new one.
    virtual KListItem *create(KListWidget *list) = 0;
    // Pools the widget as it is; the list hides it.
    virtual void release(KListItem *item);

protected:
    // Takes the oldest pooled widget that still exists; null when there is none.
    KListItem *takePooled();

    QList<QPointer<KListItem>> freeList;

private:
    Q_DISABLE_COPY(KListItemCreator)
};

template <class T> class KListItemCreatorT : public KListItemCreator {
public:
    KListItem *create(KListWidget *list) override
    {
        if (KListItem *item = takePooled())
            return item;
        return new T(list);
    }
};
