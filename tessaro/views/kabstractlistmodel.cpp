/*
 * Gives list models their default answer to change requests: both return false, so a read-only
 * model need not override them.
 */
#include "kabstractlistmodel.h"

KAbstractListModel::KAbstractListModel(QObject *parent)
    : QObject(parent)
{
}

KAbstractListModel::~KAbstractListModel() = default;

bool KAbstractListModel::setData(int, const QMap<Qt::ItemDataRole, QVariant> &)
{
    return false;
}

bool KAbstractListModel::setAction(int, const QVariant &, QVariant &)
{
    return false;
}
