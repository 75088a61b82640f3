#pragma once

#include "kcomboboxwidget.h"

class KCommonComboBoxPrivate;

// The combo box for rows of text, each with an optional icon: the content area shows the
// selected row's text.
class TESSARO_EXPORT KCommonComboBox : public KComboBoxWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment WRITE setTextAlignment)

public:
    explicit KCommonComboBox(QGraphicsItem *parent = nullptr);
    ~KCommonComboBox() override;

    // Kept on the drop list for the rows and the content to read; centred by default.
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);

protected:
    void createContent(KWidget *content) override;
    void updateContent(KWidget *content, int index) override;
    void deleteContent(KWidget *content) override;
    void clearContent(KWidget *content) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KCommonComboBox)
    Q_DISABLE_COPY(KCommonComboBox)
};
