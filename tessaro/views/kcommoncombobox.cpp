/*
 * Shows the selected row as plain text in one label, with KCommonComboBoxItem as the row type of
 * the drop list. The text alignment is kept in the drop list's data and not in a member, so
 * reading and setting it both go through the list. The label is created in the constructor and
 * deleted in the destructor, where the calls still reach this class's overrides.
 */
#include "kcommoncombobox.h"
#include "kcommoncombobox_p.h"

#include "kcommoncomboboxitem.h"
#include "klabel.h"
#include "klistitemcreator.h"
#include "klistwidget.h"

namespace {

// The drop list's item data key under which the alignment is kept.
const int kTextAlignmentKey = 1000;

} // namespace

KCommonComboBoxPrivate::~KCommonComboBoxPrivate() = default;

KCommonComboBox::KCommonComboBox(QGraphicsItem *parent)
    : KComboBoxWidget(*new KCommonComboBoxPrivate, parent)
{
    if (auto *list = qobject_cast<KListWidget *>(dropList()))
        list->setItemCreator(new KListItemCreatorT<KCommonComboBoxItem>);
    setupContent();
    setTextAlignment(Qt::AlignCenter);
}

KCommonComboBox::~KCommonComboBox()
{
    cleanupContent();
}

Qt::Alignment KCommonComboBox::textAlignment() const
{
    const auto *list = qobject_cast<KListWidget *>(dropList());
    if (!list)
        return {};
    // Normally the uint that setTextAlignment stored, such as 132 for AlignCenter; a value of
    // another type is converted if it can be, and otherwise reads as no alignment.
    const QVariant stored = list->data(kTextAlignmentKey);
    if (stored.typeId() == QMetaType::UInt)
        return Qt::Alignment(stored.toUInt());
    bool ok = false;
    const uint converted = stored.toUInt(&ok);
    return ok ? Qt::Alignment(converted) : Qt::Alignment();
}

void KCommonComboBox::setTextAlignment(Qt::Alignment alignment)
{
    if (auto *list = qobject_cast<KListWidget *>(dropList()))
        list->setData(kTextAlignmentKey, QVariant::fromValue(uint(alignment)));
}

void KCommonComboBox::createContent(KWidget *content)
{
    Q_D(KCommonComboBox);
    d->label = KComboTextContent::create(content);
}

void KCommonComboBox::updateContent(KWidget *, int index)
{
    Q_D(KCommonComboBox);
    KComboTextContent::show(d->label, itemText(index));
}

void KCommonComboBox::deleteContent(KWidget *)
{
    Q_D(KCommonComboBox);
    // The guarded pointer turns null on deletion, so a later update finds no label.
    delete d->label.data();
}

void KCommonComboBox::clearContent(KWidget *)
{
    Q_D(KCommonComboBox);
    KComboTextContent::show(d->label, QString());
}
