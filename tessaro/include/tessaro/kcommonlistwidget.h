#pragma once

#include "klistwidget.h"

class KCommonListWidgetPrivate;

// A list view with its own KCommonListModel, so that a description can give the rows as one
// "|"-separated itemsText. The row operations always address the owned model, also after a
// caller bound another one with setModel().
class TESSARO_EXPORT KCommonListWidget : public KListWidget {
    Q_OBJECT
    Q_PROPERTY(QString itemsText READ itemsText WRITE setItemsText)

public:
    explicit KCommonListWidget(QGraphicsItem *parent = nullptr);
    ~KCommonListWidget() override;

    void addItem(const QString &text);
    void addItem(const QString &text, const QVariant &data);
    void addItem(const QString &icon, const QString &text, const QVariant &data);
    void insertItem(int index, const QString &icon, const QString &text, const QVariant &data);
    void removeItem(const QString &text);
    void removeItem(int index);
    void removeAll();
    QString itemsText() const;
    void setItemsText(const QString &text);

    // The description hooks of KWidget keep their names.
    using KWidget::addItem;
    using KWidget::insertItem;
    using KWidget::removeItem;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KCommonListWidget)
    Q_DISABLE_COPY(KCommonListWidget)
};
