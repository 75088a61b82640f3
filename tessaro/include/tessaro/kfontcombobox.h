#pragma once

#include "kcomboboxwidget.h"

#include <QtGui/QFont>

class KFontComboBoxPrivate;

// The combo box for choosing a font family: one row per family installed when it is built,
// each drawn as the name followed by a sample in that family; the content area shows the
// selected name. The drop-down window is at least as wide as the widest name with its sample.
class TESSARO_EXPORT KFontComboBox : public KComboBoxWidget {
    Q_OBJECT

public:
    explicit KFontComboBox(QGraphicsItem *parent = nullptr);
    ~KFontComboBox() override;

    // The sample drawn after each family's name, in that family.
    static QString sampleText();
    // The font a row's sample is drawn and measured in.
    static QFont sampleFont(const QString &family);

protected:
    void createContent(KWidget *content) override;
    void updateContent(KWidget *content, int index) override;
    void deleteContent(KWidget *content) override;
    void clearContent(KWidget *content) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KFontComboBox)
    Q_DISABLE_COPY(KFontComboBox)
};
