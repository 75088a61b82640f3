/*
 * Keeps released rows in a queue and hands back the oldest one still alive, skipping those deleted
 * meanwhile.
 */
#include "ktreeitemcreator.h"

KTreeItemCreator::KTreeItemCreator() = default;

KTreeItemCreator::~KTreeItemCreator() = default;

void KTreeItemCreator::release(KTreeItem *item)
{
    freeList.append(QPointer<KTreeItem>(item));
}

KTreeItem *KTreeItemCreator::takePooled()
{
    while (!freeList.isEmpty()) {
        if (KTreeItem *item = freeList.takeFirst())
            return item;
    }
    return nullptr;
}
