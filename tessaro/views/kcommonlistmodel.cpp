/*
 * Keeps list rows in memory as maps from role to value and signals changes after they are made, so
 * receivers read the new state. The addItem overloads end in insertItem, which reports through
 * reportInserted; replacing or clearing the whole list emits a reset instead. Between batchInsert
 * and batchCommit insertions are only counted, and the commit reports them as one range.
 */
#include "kcommonlistmodel.h"

namespace {

const Qt::ItemDataRole userDataRole = Qt::ItemDataRole(Qt::UserRole + 1);

QString displayText(const QMap<Qt::ItemDataRole, QVariant> &row)
{
    return row.value(Qt::DisplayRole).toString();
}

} // namespace

KCommonListModel::KCommonListModel(QObject *parent)
    : KAbstractListModel(parent)
{
}

KCommonListModel::~KCommonListModel() = default;

int KCommonListModel::count() const
{
    return int(m_items.size());
}

QMap<Qt::ItemDataRole, QVariant> KCommonListModel::data(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    return m_items.at(index);
}

void KCommonListModel::insertItem(
    int index, const QString &icon, const QString &text, const QVariant &data)
{
    QMap<Qt::ItemDataRole, QVariant> row;
    // Even a null text gets a display entry, while icon and data are stored only if given.
    row.insert(Qt::DisplayRole, text.isNull() ? QString(QLatin1String("")) : text);
    if (!icon.isEmpty())
        row.insert(Qt::DecorationRole, icon);
    if (data.isValid())
        row.insert(userDataRole, data);
    // Positions out of range are clamped, not refused: in a list of 3 rows, -1 inserts at 0 and 10
    // appends at 3.
    index = qBound(0, index, count());
    m_items.insert(index, row);
    reportInserted(index);
}

void KCommonListModel::addItem(const QString &text)
{
    addItem(QString(), text, QVariant());
}

void KCommonListModel::addItem(const QString &text, const QVariant &data)
{
    addItem(QString(), text, data);
}

void KCommonListModel::addItem(const QString &icon, const QString &text, const QVariant &data)
{
    insertItem(count(), icon, text, data);
}

void KCommonListModel::removeItem(const QString &text)
{
    // Only the first row with exactly this text goes, and case counts.
    for (int i = 0; i < m_items.size(); ++i) {
        if (displayText(m_items.at(i)).compare(text) == 0) {
            removeItem(i);
            return;
        }
    }
}

void KCommonListModel::removeItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items.removeAt(index);
    emit itemsRemoved(index, 1);
}

void KCommonListModel::removeAll()
{
    m_items.clear();
    emit modelReset();
}

QString KCommonListModel::itemsText() const
{
    QStringList texts;
    texts.reserve(m_items.size());
    for (const auto &row : m_items)
        texts.append(displayText(row));
    return texts.join(QLatin1Char('|'));
}

// Replaces all rows, dropping their icons and data. "a||b" gives three rows, the middle one empty.
void KCommonListModel::setItemsText(const QString &text)
{
    m_items.clear();
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    m_items.reserve(parts.size());
    for (const QString &part : parts) {
        QMap<Qt::ItemDataRole, QVariant> row;
        row.insert(Qt::DisplayRole, part.isNull() ? QString(QLatin1String("")) : part);
        m_items.append(row);
    }
    emit modelReset();
}

void KCommonListModel::batchInsert()
{
    m_batching = true;
    m_batchCount = 0;
    m_batchIndex = -1;
}

int KCommonListModel::batchCommit()
{
    if (!m_batching)
        return 0;
    // Cleared before the signal, so that an insertion made by a receiver is reported on its own.
    m_batching = false;
    if (m_batchCount > 0)
        emit itemsInserted(m_batchIndex, m_batchCount);
    return m_batchCount;
}

void KCommonListModel::reportInserted(int index)
{
    if (!m_batching) {
        emit itemsInserted(index, 1);
        return;
    }
    // The first insertion fixes the start of the range: three rows appended to five are reported
    // as itemsInserted(5, 3).
    if (m_batchIndex < 0)
        m_batchIndex = index;
    ++m_batchCount;
}
