/*
 * Tree model defaults refuse both kinds of change with false, while ItemCall collects the id of
 * each node it visits.
 */
#include "kabstracttreemodel.h"

bool ItemCall::visit(qint64 id, int)
{
    ids.append(id);
    return false;
}

KAbstractTreeModel::KAbstractTreeModel(QObject *parent)
    : QObject(parent)
{
}

KAbstractTreeModel::~KAbstractTreeModel() = default;

bool KAbstractTreeModel::setData(qint64, const QMap<Qt::ItemDataRole, QVariant> &)
{
    return false;
}

bool KAbstractTreeModel::setAction(int, const QVariant &, QVariant &)
{
    return false;
}
