#pragma once

#include "kcomboboxwidget.h"

#include <QtGui/QColor>

class KColorComboBoxPrivate;

// The combo box for choosing a colour: its rows are colour names ("#rrggbb"), drawn as
// swatches, and the content area shows the selected colour. It starts with Qt's global
// colours, each distinct name once.
class TESSARO_EXPORT KColorComboBox : public KComboBoxWidget {
    Q_OBJECT
    Q_PROPERTY(bool hasBorder READ hasBorder WRITE setHasBorder)

public:
    explicit KColorComboBox(QGraphicsItem *parent = nullptr);
    ~KColorComboBox() override;

    // The content swatch's one-pixel outline.
    bool hasBorder() const;
    void setHasBorder(bool on);

    // The colour a row names; invalid for a row that names none or no row.
    QColor itemColor(int index) const;
    // Selects the row whose text is exactly color.name(); nothing happens without one.
    void setIndexByColor(const QColor &color);

protected:
    void createContent(KWidget *content) override;
    void updateContent(KWidget *content, int index) override;
    void deleteContent(KWidget *content) override;
    void clearContent(KWidget *content) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KColorComboBox)
    Q_DISABLE_COPY(KColorComboBox)
};
