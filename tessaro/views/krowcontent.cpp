/*
 * Fills a row widget with an optional image before a label and applies its background color,
 * creating the children on demand and reusing them on later calls.
 */
#include "krowcontent_p.h"

#include "kimageitem.h"
#include "klabel.h"
#include "kwidget.h"

namespace {

const int rowSpacing = 3;

} // namespace

void KRowContent::reset(KWidget *row, QPointer<KLabel> &label, QPointer<KImageItem> &image,
    const QString &icon, const QString &text)
{
    if (row->layoutType() == KWidget::None) {
        row->setLayoutType(KWidget::HBox);
        row->setSpacing(rowSpacing);
    }
    if (!label) {
        label = new KLabel(row);
        row->addItem(label);
    }
    // The label is already in the layout by now, so index 0 puts the image ahead of it.
    if (!icon.isEmpty() && !image) {
        image = new KImageItem(row);
        row->insertItem(image, 0);
    }
    if (image) {
        image->setImagePath(icon);
        image->setFixWidth(image->pixmap().isNull() ? 0 : image->pixmap().width());
    }
    label->setText(text);
}

void KRowContent::applyBackground(KWidget *row, const QVariant &background)
{
    if (background.typeId() == QMetaType::QColor)
        row->setBackgroundColor(background.value<QColor>());
}
