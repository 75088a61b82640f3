/*
 * Offers Qt's global colours as rows whose text is the colour's #rrggbb name, and shows the
 * selected one as a swatch in the content area. The row text is the only store of a colour:
 * itemColor parses it back and setIndexByColor looks it up. The base class calls updateContent and
 * clearContent as the selection changes, while the constructor and destructor here create and
 * delete the swatch.
 */
#include "kcolorcombobox.h"
#include "kcolorcombobox_p.h"

#include "kcolorcomboboxitem.h"
#include "klistitemcreator.h"
#include "klistwidget.h"
#include "kshapeitem.h"

#include <QtCore/QSet>

namespace {

const QMargins kSwatchMargins(2, 1, 2, 1);
const QMargins kContentMargins(2, 2, 2, 2);

} // namespace

KColorComboBoxPrivate::~KColorComboBoxPrivate() = default;

KColorComboBox::KColorComboBox(QGraphicsItem *parent)
    : KComboBoxWidget(*new KColorComboBoxPrivate, parent)
{
    // Names coincide where only alpha differs (black, color1, transparent): the first stays.
    QSet<QString> taken;
    // color0 and white share #ffffff as well, so the 20 enum values give 17 rows.
    for (int value = Qt::color0; value <= Qt::transparent; ++value) {
        const QString name = QColor(Qt::GlobalColor(value)).name();
        if (taken.contains(name))
            continue;
        taken.insert(name);
        if (!name.isEmpty())
            addItem(name);
    }
    setItemMargins(kSwatchMargins);
    if (auto *list = qobject_cast<KListWidget *>(dropList()))
        list->setItemCreator(new KListItemCreatorT<KColorComboBoxItem>);
    // A virtual call in the base constructor would not reach this class's createContent, so the
    // content is built here.
    setupContent();
}

KColorComboBox::~KColorComboBox()
{
    cleanupContent();
}

bool KColorComboBox::hasBorder() const
{
    Q_D(const KColorComboBox);
    return d->swatch && d->swatch->penWidth() > 0;
}

void KColorComboBox::setHasBorder(bool on)
{
    Q_D(KColorComboBox);
    if (d->swatch)
        d->swatch->setPenWidth(on ? 1 : 0);
}

QColor KColorComboBox::itemColor(int index) const
{
    return QColor(itemText(index));
}

void KColorComboBox::setIndexByColor(const QColor &color)
{
    // name() leaves out alpha, so half-transparent red finds the #ff0000 row; a colour without a
    // row leaves the selection as it is.
    const int index = indexOfText(color.name());
    if (index != -1)
        setSelectIndex(index);
}

void KColorComboBox::createContent(KWidget *content)
{
    Q_D(KColorComboBox);
    if (!content)
        return;
    content->setLayoutType(KWidget::HBox);
    d->swatch = new KShapeItem(content);
    d->swatch->setShapeMargins(kSwatchMargins);
    d->swatch->setPenStyle(Qt::SolidLine);
    d->swatch->setBrushStyle(Qt::SolidPattern);
    content->setMargins(kContentMargins);
    content->addItem(d->swatch);
}

void KColorComboBox::updateContent(KWidget *, int index)
{
    Q_D(KColorComboBox);
    KColorComboBoxItem::showColor(d->swatch, itemColor(index));
}

void KColorComboBox::deleteContent(KWidget *)
{
    Q_D(KColorComboBox);
    delete d->swatch.data();
}

void KColorComboBox::clearContent(KWidget *)
{
    Q_D(KColorComboBox);
    if (!d->swatch)
        return;
    d->swatch->setBrushColor(QColor());
    d->swatch->update();
}
