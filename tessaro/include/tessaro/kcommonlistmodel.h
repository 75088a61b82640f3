#pragma once

#include "kabstractlistmodel.h"

// The ready-made list model: an ordered list of role maps built from a text, an icon path and
// user data. Appends between batchInsert() and batchCommit() are reported as one insertion.
class TESSARO_EXPORT KCommonListModel : public KAbstractListModel {
    Q_OBJECT

public:
    explicit KCommonListModel(QObject *parent = nullptr);
    ~KCommonListModel() override;

    int count() const override;
    // An empty map for an index outside the rows.
    QMap<Qt::ItemDataRole, QVariant> data(int index) const override;

    // An empty icon and an invalid data value are not stored. An index outside
    // 0 .. count() is clamped into it, so the report names the row's real position.
    void insertItem(int index, const QString &icon, const QString &text, const QVariant &data);
    void addItem(const QString &text);
    void addItem(const QString &text, const QVariant &data);
    void addItem(const QString &icon, const QString &text, const QVariant &data);
    // Removes the first row whose text equals text exactly.
    void removeItem(const QString &text);
    void removeItem(int index);
    // Reports a reset, also on an empty model.
    void removeAll();

    // All row texts joined by "|", without escaping.
    QString itemsText() const;
    // One row per "|"-separated part (empty parts included); reported as one reset.
    void setItemsText(const QString &text);

    // Inserts and adds until batchCommit() are reported once, as one block starting at the
    // first inserted row. Removals and resets still report at once.
    void batchInsert();
    // Returns the number of rows inserted in the batch; 0 (and no report) when the batch is
    // already committed.
    int batchCommit();

private:
    Q_DISABLE_COPY(KCommonListModel)
    void reportInserted(int index);

    QList<QMap<Qt::ItemDataRole, QVariant>> m_items;
    int m_batchIndex = -1;
    int m_batchCount = 0;
    bool m_batching = false;
};
