/*
 * Keeps a pool of released rows for reuse, oldest first, and skips those that were deleted while
 * they waited.
 */
#include "klistitemcreator.h"

KListItemCreator::KListItemCreator() = default;

KListItemCreator::~KListItemCreator() = default;

void KListItemCreator::release(KListItem *item)
{
    freeList.append(QPointer<KListItem>(item));
}

KListItem *KListItemCreator::takePooled()
{
    while (!freeList.isEmpty()) {
        if (KListItem *item = freeList.takeFirst())
            return item;
    }
    return nullptr;
}
