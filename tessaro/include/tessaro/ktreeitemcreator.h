#pragma once

#include "ktreeitem.h"

#include <QtCore/QList>
#include <QtCore/QPointer>

// Makes the row widgets of a tree and pools the ones the tree hands back. The pooled widgets
// stay children of the tree; deleting the creator forgets them without deleting them.
class TESSARO_EXPORT KTreeItemCreator {
public:
    KTreeItemCreator();
    virtual ~KTreeItemCreator();

    // A pooled widget (oldest first) or a new one.
    virtual KTreeItem *create(KTreeWidget *tree) = 0;
    virtual void release(KTreeItem *item);

protected:
    // Takes the oldest pooled widget that still exists; null when there is none.
    KTreeItem *takePooled();

    QList<QPointer<KTreeItem>> freeList;

private:
    Q_DISABLE_COPY(KTreeItemCreator)
};

template <class T> class KTreeItemCreatorT : public KTreeItemCreator {
public:
    KTreeItem *create(KTreeWidget *tree) override
    {
        if (KTreeItem *item = takePooled())
            return item;
        return new T(tree);
    }
};
