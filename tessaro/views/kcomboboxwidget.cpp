/*
 * Builds a combo box from a frame, a content area and a drop button, with the rows kept in a list
 * inside a separate popup window. That list is the one holder of rows and selection, and the item
 * accessors forward to it. A new selection, made in the list or by setSelectIndex, comes back as
 * the list's indexChanged, which updates the content through a virtual hook and then emits the
 * box's own signal. Subclasses fill the content area by overriding the content hooks, and call
 * setupContent and cleanupContent themselves.
 */
#include "kcomboboxwidget.h"
#include "kcomboboxwidget_p.h"

#include "kabstractlistmodel.h"
#include "kcommonlistwidget.h"
#include "kframeitem.h"
#include "kicon.h"
#include "klabel.h"
#include "kpopuplistwindow.h"
#include "kspacer.h"
#include "kutility.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

namespace {

const QString kFrameImages
    = QStringLiteral(":/image/theme/roundframe_normal.png|:/image/theme/roundframe_hover.png|"
                     ":/image/theme/roundframe_down.png");
// One entry per frame state: normal, hover, down, disabled, then the same checked.
const QString kButtonImages = QStringLiteral(
    ":/image/theme/comboboxbutton_normal.png|:/image/theme/comboboxbutton_hover.png|"
    ":/image/theme/comboboxbutton_down.png|:/image/theme/comboboxbutton_normal.png|"
    ":/image/theme/comboboxbutton_normal.png|:/image/theme/comboboxbutton_hover.png|"
    ":/image/theme/comboboxbutton_down.png|:/image/theme/comboboxbutton_normal.png");
const QString kButtonIcon = QStringLiteral(":/image/theme/comboboxbutton_icon.png");

// The background frame's border around the rows.
const int kDropListBorder = 2;
// The role itemOther reads. KCommonListModel stores a row's extra value under the same number, and
// the two must agree.
const int kUserValueRole = Qt::UserRole + 1;

} // namespace

// ---------------------------------------------------------------------------------------------
// Private part

KComboBoxWidgetPrivate::~KComboBoxWidgetPrivate() = default;

void KComboBoxWidgetPrivate::init()
{
    Q_Q(KComboBoxWidget);
    // The box paints nothing itself; its child items do.
    q->setFlag(QGraphicsItem::ItemHasNoContents, true);
    q->setLayoutType(KWidget::HBox);
    q->setMargins(QMargins(0, 1, 0, 1));
    q->setAcceptHoverEvents(true);

    frame = new KFrameItem(q);
    frame->setImagePath(kFrameImages);
    frame->setFrameType(KFrameItem::GridFour);

    content = new KSpacer(q);

    dropButton = new KFrameItem(q);
    dropButton->setFrameType(KFrameItem::GridFour);
    dropButton->setFrameSwitch(true);
    dropButton->setAcceptClick(true);
    dropButton->setAcceptHover(true);
    dropButton->setImagePath(kButtonImages);
    dropButton->setFixWidthByPixmapWidth();
    dropButton->setLayoutType(KWidget::VBox);

    // Above the frame, which stays out of the layout and covers the whole box.
    content->setZValue(1.0);
    dropButton->setZValue(1.0);
    q->addLayoutItem(content);
    q->addLayoutItem(dropButton);

    dropIcon = new KIcon(dropButton);
    dropIcon->setIconPath(kButtonIcon);
    dropButton->addItem(dropIcon);

    dropListView = new KPopupListWindow(q->view());
    dropListView->setDirection(KFollowWindow::BottomLeft);
    // A press inside the list must not close it before the row is taken.
    dropListView->setHideFlags(KFollowWindow::HideFlags(~int(KFollowWindow::ClickAtMySelf)));
    dropListView->setTarget(q);
    dropList = dropListView->listWidget();

    // The box is the receiver or context object of these connections, which lets its destructor
    // cut them by naming the sender.
    QObject::connect(
        dropList, &KListWidget::indexChanged, q, &KComboBoxWidget::on_dropList_indexChanged);
    QObject::connect(
        dropList, &KListWidget::itemClicked, q, &KComboBoxWidget::on_dropList_itemClicked);
    QObject::connect(dropListView, &KWindow::visibleChanged, q, &KComboBoxWidget::stateChanged);
    QObject::connect(
        dropListView, &KFollowWindow::aboutToHide, q, &KComboBoxWidget::on_aboutToHide);
    QObject::connect(dropButton, &KFrameItem::clicked, q, &KComboBoxWidget::on_dropbutton_clicked);
    // Connected after the list, which has updated its selection when these arrive.
    if (KAbstractListModel *rows = dropList->model()) {
        QObject::connect(
            rows, &KAbstractListModel::itemsRemoved, q, [this] { followListSelection(); });
        QObject::connect(
            rows, &KAbstractListModel::modelReset, q, [this] { followListSelection(); });
    }
}

// Updates the content before emitting, so receivers find the box already showing row i. A receiver
// may delete the box, so nothing may touch it after the emit.
void KComboBoxWidgetPrivate::announce(int i)
{
    Q_Q(KComboBoxWidget);
    q->updateContent(content, i);
    Q_EMIT q->indexChanged(i);
}

void KComboBoxWidgetPrivate::followListSelection()
{
    Q_Q(KComboBoxWidget);
    // Removing some other row keeps the selection, and the content then stays as it is.
    if (dropList && dropList->selectIndex() < 0)
        q->clearContent(content);
}

// ---------------------------------------------------------------------------------------------
// Text content

KLabel *KComboTextContent::create(KWidget *content)
{
    if (!content)
        return nullptr;
    content->setLayoutType(KWidget::HBox);
    auto *label = new KLabel(content);
    // A long row text ends in "…" rather than running under the drop button.
    label->setTextElidedMode(Qt::ElideRight);
    content->addItem(label);
    return label;
}

// A null label is ignored, which covers updates before the content exists or after it was deleted.
void KComboTextContent::show(KLabel *label, const QString &text)
{
    if (label)
        label->setText(text);
}

// ---------------------------------------------------------------------------------------------
// Combo box

KComboBoxWidget::KComboBoxWidget(QGraphicsItem *parent)
    : KComboBoxWidget(*new KComboBoxWidgetPrivate, parent)
{
}

// Subclasses pass their own private object here, so one object serves the whole class chain.
KComboBoxWidget::KComboBoxWidget(KComboBoxWidgetPrivate &dd, QGraphicsItem *parent)
    : KWidget(dd, parent)
{
    Q_D(KComboBoxWidget);
    d->init();
}

// Takes the popup down with the box. The guard is cleared and the signals are cut first, because
// hiding or deleting the window could otherwise call slots of a box already being destroyed.
KComboBoxWidget::~KComboBoxWidget()
{
    Q_D(KComboBoxWidget);
    KPopupListWindow *window = d->dropListView;
    if (!window)
        return;
    d->dropListView = nullptr;
    QObject::disconnect(window, nullptr, this, nullptr);
    if (d->dropList) {
        QObject::disconnect(d->dropList, nullptr, this, nullptr);
        if (KAbstractListModel *rows = d->dropList->model())
            QObject::disconnect(rows, nullptr, this, nullptr);
    }
    if (d->announcingFromList) {
        // The list is still handling the press that chose the row.
        window->hide();
        window->deleteLater();
    } else {
        delete window;
    }
}

QString KComboBoxWidget::frameImage() const
{
    Q_D(const KComboBoxWidget);
    return d->frame ? d->frame->imagePath() : QString();
}

void KComboBoxWidget::setFrameImage(const QString &images)
{
    Q_D(KComboBoxWidget);
    if (d->frame)
        d->frame->setImagePath(images);
}

QString KComboBoxWidget::buttonImage() const
{
    Q_D(const KComboBoxWidget);
    return d->dropButton ? d->dropButton->imagePath() : QString();
}

void KComboBoxWidget::setButtonImage(const QString &images)
{
    Q_D(KComboBoxWidget);
    if (d->dropButton)
        d->dropButton->setImagePath(images);
}

QString KComboBoxWidget::buttonIconPath() const
{
    Q_D(const KComboBoxWidget);
    return d->dropIcon ? d->dropIcon->iconPath() : QString();
}

void KComboBoxWidget::setButtonIconPath(const QString &path)
{
    Q_D(KComboBoxWidget);
    if (d->dropIcon)
        d->dropIcon->setIconPath(path);
}

int KComboBoxWidget::buttonWidth() const
{
    Q_D(const KComboBoxWidget);
    return d->dropButton ? int(d->dropButton->width()) : 0;
}

void KComboBoxWidget::setButtonWidth(int width)
{
    Q_D(KComboBoxWidget);
    if (d->dropButton)
        d->dropButton->setFixWidth(width);
}

int KComboBoxWidget::dropListMaxHeight() const
{
    Q_D(const KComboBoxWidget);
    return d->dropListMaxHeight;
}

// Like the minimum width, this is read when the list is next opened; a window already showing
// keeps its size.
void KComboBoxWidget::setDropListMaxHeight(int height)
{
    Q_D(KComboBoxWidget);
    d->dropListMaxHeight = height;
}

int KComboBoxWidget::dropListMinWidth() const
{
    Q_D(const KComboBoxWidget);
    return d->dropListMinWidth;
}

void KComboBoxWidget::setDropListMinWidth(int width)
{
    Q_D(KComboBoxWidget);
    d->dropListMinWidth = width;
}

// The popup's direction is the only record of this setting: TopLeft means above the box, and any
// other direction reads as false.
bool KComboBoxWidget::dropListShowUp() const
{
    Q_D(const KComboBoxWidget);
    return d->dropListView && d->dropListView->direction() == KFollowWindow::TopLeft;
}

void KComboBoxWidget::setDropListShowUp(bool up)
{
    Q_D(KComboBoxWidget);
    if (d->dropListView)
        d->dropListView->setDirection(up ? KFollowWindow::TopLeft : KFollowWindow::BottomLeft);
}

QMargins KComboBoxWidget::contentMargins() const
{
    Q_D(const KComboBoxWidget);
    return d->content ? d->content->margins() : QMargins();
}

void KComboBoxWidget::setContentMargins(const QMargins &margins)
{
    Q_D(KComboBoxWidget);
    if (d->content)
        d->content->setMargins(margins);
}

QMargins KComboBoxWidget::itemMargins() const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->itemMargins() : QMargins();
}

void KComboBoxWidget::setItemMargins(const QMargins &margins)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->setItemMargins(margins);
}

void KComboBoxWidget::addItem(const QString &text)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->addItem(text);
}

void KComboBoxWidget::addItem(const QString &text, const QVariant &data)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->addItem(text, data);
}

void KComboBoxWidget::addItem(const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->addItem(icon, text, data);
}

void KComboBoxWidget::insertItem(
    int index, const QString &icon, const QString &text, const QVariant &data)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->insertItem(index, icon, text, data);
}

void KComboBoxWidget::removeItem(const QString &text)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->removeItem(text);
}

void KComboBoxWidget::removeItem(int index)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->removeItem(index);
}

void KComboBoxWidget::removeAll()
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->removeAll();
}

// -1 means there is no list, as opposed to 0 for an empty one. The range check in
// on_dropList_indexChanged then rejects every index.
int KComboBoxWidget::listCount() const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->count() : -1;
}

int KComboBoxWidget::indexOfText(const QString &text) const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->findOneIndexByText(text) : -1;
}

QString KComboBoxWidget::itemsText() const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->itemsText() : QString();
}

void KComboBoxWidget::setItemsText(const QString &text)
{
    Q_D(KComboBoxWidget);
    if (d->dropList)
        d->dropList->setItemsText(text);
}

QString KComboBoxWidget::itemText(int index) const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->itemData(index).value(Qt::DisplayRole).toString() : QString();
}

QString KComboBoxWidget::itemIcon(int index) const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->itemData(index).value(Qt::DecorationRole).toString()
                       : QString();
}

// Without a list the result is a valid QVariant holding a null string; where the row has no entry
// for the role, it is an invalid QVariant.
QVariant KComboBoxWidget::itemOther(int index) const
{
    Q_D(const KComboBoxWidget);
    if (!d->dropList)
        return QVariant(QString());
    return d->dropList->itemData(index).value(Qt::ItemDataRole(kUserValueRole));
}

int KComboBoxWidget::selectIndex() const
{
    Q_D(const KComboBoxWidget);
    return d->dropList ? d->dropList->selectIndex() : -1;
}

// Selects a row from code. An index that is out of range or already selected is dropped without an
// announcement; with 3 rows, -1 and 3 both return early.
void KComboBoxWidget::setSelectIndex(int index)
{
    Q_D(KComboBoxWidget);
    KCommonListWidget *list = d->dropList;
    if (!list || index < 0 || index >= list->count() || index == list->selectIndex())
        return;
    // The list announces the new row, and the box passes it on from there.
    d->keepDropListOpen = true;
    // A receiver of indexChanged may delete the box during the next call, and d with it.
    const QPointer<KComboBoxWidget> alive(this);
    list->setSelectIndex(index);
    if (alive)
        d->keepDropListOpen = false;
}

void KComboBoxWidget::clearSelection()
{
    Q_D(KComboBoxWidget);
    // Cleared here directly, because on_dropList_indexChanged ignores negative indexes and so
    // would not blank the content.
    clearContent(d->content);
    if (d->dropList)
        d->dropList->clearSelected();
}

QObject *KComboBoxWidget::dropList() const
{
    Q_D(const KComboBoxWidget);
    return d->dropList.data();
}

QObject *KComboBoxWidget::dropListView() const
{
    Q_D(const KComboBoxWidget);
    return d->dropListView.data();
}

QObject *KComboBoxWidget::dropButton() const
{
    Q_D(const KComboBoxWidget);
    return d->dropButton.data();
}

QObject *KComboBoxWidget::dropIcon() const
{
    Q_D(const KComboBoxWidget);
    return d->dropIcon.data();
}

// The content hooks do nothing here, so a plain KComboBoxWidget has an empty content area.
void KComboBoxWidget::createContent(KWidget *) { }

void KComboBoxWidget::updateContent(KWidget *, int) { }

void KComboBoxWidget::deleteContent(KWidget *) { }

void KComboBoxWidget::clearContent(KWidget *) { }

// Calls the virtual hook, so it belongs in the constructor of the subclass that overrides
// createContent; called from this class's constructor it would reach the empty version above.
void KComboBoxWidget::setupContent()
{
    Q_D(KComboBoxWidget);
    createContent(d->content);
}

// Has to run in the subclass's destructor, while its deleteContent override can still be reached.
void KComboBoxWidget::cleanupContent()
{
    Q_D(KComboBoxWidget);
    deleteContent(d->content);
}

// Sizes the popup to its rows, places it against the box and shows it. A list without rows is not
// opened.
void KComboBoxWidget::showDropList()
{
    Q_D(KComboBoxWidget);
    KPopupListWindow *window = d->dropListView;
    KCommonListWidget *list = d->dropList;
    if (!window || !list || list->count() <= 0)
        return;
    // With the default limit of 80, rows 60 high in total give a window of 62, while rows 100 high
    // give 102 and are cut to 80.
    int height = list->itemsHeight() + kDropListBorder;
    if (height <= 0 || height > d->dropListMaxHeight)
        height = d->dropListMaxHeight;
    // The larger of the minimum width and the box's width is taken: a box 120 wide with a minimum
    // of 200 asks for a list 200 wide.
    int width = d->dropListMinWidth;
    if (this->width() > width)
        width = int(this->width());
    // Placed with the size the window can take, so that a clamped window still touches the
    // box when it opens above it.
    const QSize size
        = QSize(width, height).boundedTo(window->maximumSize()).expandedTo(window->minimumSize());
    window->setWindowSize(size);
    window->adjustGeometry();
    window->show();
}

void KComboBoxWidget::hideDropList()
{
    Q_D(KComboBoxWidget);
    if (d->dropListView)
        d->dropListView->hide();
}

// Copies the popup's visibility to the button's checked state, however the popup was opened or
// closed. It relies on sender(), so it works only as a slot of the popup's signal.
void KComboBoxWidget::stateChanged()
{
    Q_D(KComboBoxWidget);
    if (d->dropListView && sender() == d->dropListView && d->dropButton)
        d->dropButton->setChecked(d->dropListView->isVisible());
}

// The window's actual visibility decides, so a list closed by other means opens again on the next
// click.
void KComboBoxWidget::on_dropbutton_clicked()
{
    Q_D(KComboBoxWidget);
    if (d->dropListView && d->dropListView->isVisible())
        hideDropList();
    else
        showDropList();
}

// Can veto the hiding of the popup through pbAborted. Only hiding because the box's window lost
// activation is vetoed, and then only if the popup has become the active window or the mouse is
// over the list; other reasons for hiding go through.
void KComboBoxWidget::on_aboutToHide(KFollowWindow::HideFlag flag, bool *pbAborted)
{
    Q_D(KComboBoxWidget);
    if (flag != KFollowWindow::TargetWindowInactive || !pbAborted)
        return;
    // Activating the drop-down window, by clicking into the list or because the platform
    // activates windows as they are shown, deactivates the box's window.
    const bool listActivated = d->dropListView && QApplication::activeWindow() == d->dropListView;
    if (listActivated || (d->dropList && d->dropList->isUnderMouseEx()))
        *pbAborted = true;
}

// Passes the list's new selection on to the content and the receivers. keepDropListOpen tells
// whether setSelectIndex caused it, and only a choice made in the list closes the popup.
void KComboBoxWidget::on_dropList_indexChanged(int i)
{
    Q_D(KComboBoxWidget);
    // The loss of a selection is left to followListSelection and clearSelection.
    if (i < 0 || i >= listCount())
        return;
    // Copied before the announcement, since a receiver that calls setSelectIndex resets the flag.
    const bool chosenInList = !d->keepDropListOpen;
    const QPointer<KComboBoxWidget> alive(this);
    d->announcingFromList = chosenInList;
    d->announce(i);
    if (!alive)
        return;
    d->announcingFromList = false;
    if (chosenInList)
        hideDropList();
}

void KComboBoxWidget::on_dropList_itemClicked(int, Qt::MouseButton)
{
    // A new row was announced through the list's indexChanged before this; the selected row
    // clicked again changes nothing and only closes the list.
    hideDropList();
}

// The frame shows the hover state of the whole box, so the box sets it from its own events.
void KComboBoxWidget::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KComboBoxWidget);
    KWidget::hoverEnterEvent(event);
    if (d->frame)
        d->frame->setHover();
}

void KComboBoxWidget::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    Q_D(KComboBoxWidget);
    KWidget::hoverLeaveEvent(event);
    if (d->frame)
        d->frame->setNormal();
}

// Closes the list on a press outside the box, compared in screen coordinates. A press on the box
// is left alone: closing here would let the button's click find the list hidden and open it again.
// Returning false lets the event go on to its target.
bool KComboBoxWidget::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!KUtility::mapWidgetToScreen(this).contains(at))
            hideDropList();
    }
    return false;
}

// The frame is outside the layout, so it has to be sized here; it takes the full rect, including
// the margins the layout leaves free.
void KComboBoxWidget::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    Q_D(KComboBoxWidget);
    KWidget::resizeEvent(event);
    if (d->frame)
        d->frame->setGeometry(rect());
}
