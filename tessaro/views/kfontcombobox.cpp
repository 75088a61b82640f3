/*
 * Fills the drop list with the font families that QFontDatabase reports and shows a family's name
 * in a label of the content area. The constructor adds the families, switches the list to
 * KFontComboBoxItem rows and then sets up the content. sampleText and sampleFont are shared with
 * those rows, so that the measured text is the one they show.
 */
#include "kfontcombobox.h"
#include "kfontcombobox_p.h"

#include "kfontcomboboxitem.h"
#include "klabel.h"
#include "klistitemcreator.h"
#include "klistwidget.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>

namespace {

const int kSamplePointSize = 12;

} // namespace

KFontComboBoxPrivate::~KFontComboBoxPrivate() = default;

KFontComboBox::KFontComboBox(QGraphicsItem *parent)
    : KComboBoxWidget(*new KFontComboBoxPrivate, parent)
{
    const QString sample = sampleText();
    int widest = 0;
    for (const QString &family : QFontDatabase::families(QFontDatabase::Any)) {
        if (family.isEmpty())
            continue;
        const QFontMetrics metrics(sampleFont(family));
        // Measured in the family's own 12 point font, as widths differ between families; the
        // widest one sets the drop list's minimum width.
        widest = qMax(widest, metrics.horizontalAdvance(family + sample));
        addItem(family);
    }
    setDropListMinWidth(widest);
    setItemMargins(QMargins(2, 1, 2, 1));
    if (auto *list = qobject_cast<KListWidget *>(dropList()))
        list->setItemCreator(new KListItemCreatorT<KFontComboBoxItem>);
    setupContent();
}

KFontComboBox::~KFontComboBox()
{
    // Called here and not left to the base destructor, by which time the overrides of this class
    // no longer answer.
    cleanupContent();
}

QString KFontComboBox::sampleText()
{
    // Two spaces set the sample apart from the name before it.
    return QStringLiteral("  ABC-范例");
}

QFont KFontComboBox::sampleFont(const QString &family)
{
    return QFont(family, kSamplePointSize, -1, false);
}

void KFontComboBox::createContent(KWidget *content)
{
    Q_D(KFontComboBox);
    d->label = KComboTextContent::create(content);
}

void KFontComboBox::updateContent(KWidget *, int index)
{
    Q_D(KFontComboBox);
    KComboTextContent::show(d->label, itemText(index));
}

void KFontComboBox::deleteContent(KWidget *)
{
    Q_D(KFontComboBox);
    delete d->label.data();
}

void KFontComboBox::clearContent(KWidget *)
{
    Q_D(KFontComboBox);
    KComboTextContent::show(d->label, QString());
}
