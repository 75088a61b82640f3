/*
 * Lays out a window's icon, title and minimise, maximise and close buttons in a row, and turns
 * clicks on the buttons and double clicks on the bar into actions on the view that shows it.
 * updateTitelbar() is where the parts meet: it reads a popup window's button settings and zoom
 * state, then fits the buttons, icon and label to them, and it leaves the bar alone in other
 * views. It runs at the end of construction, on a resize, on a change of the minimise, maximise or
 * restore images and after a maximise click. Naming the window and registering the close button's
 * tip are separate helpers that also serve other views.
 */
#include "ktitlebar.h"
#include "ktitlebar_p.h"

#include "kimageitem.h"
#include "klabel.h"
#include "kpopupwindow.h"
#include "kpushbutton.h"
#include "ktooltip.h"
#include "kwindow.h"

#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

// One string lists a button's images, separated by bars, in the order normal, hover, down.
const QString KTitlebarPrivate::builtInMinimumPath
    = QStringLiteral(":/image/theme/framemin_normal.png|:/image/theme/framemin_hover.png|"
                     ":/image/theme/framemin_down.png");
const QString KTitlebarPrivate::builtInMaximumPath
    = QStringLiteral(":/image/theme/framemax_normal.png|:/image/theme/framemax_hover.png|"
                     ":/image/theme/framemax_down.png");
const QString KTitlebarPrivate::builtInRestorePath
    = QStringLiteral(":/image/theme/framerestore_normal.png|:/image/theme/framerestore_hover.png|"
                     ":/image/theme/framerestore_down.png");
const QString KTitlebarPrivate::builtInClosePath
    = QStringLiteral(":/image/theme/frameclose_normal.png|:/image/theme/frameclose_hover.png|"
                     ":/image/theme/frameclose_down.png");
const QString KTitlebarPrivate::builtInIconPath = QStringLiteral(":/image/theme/titleicon.png");

namespace {

// A button the window does not offer keeps its place in the row but takes no room.
void collapse(KPushButton *button)
{
    button->setFixWidth(0);
    button->setVisible(false);
}

// Reverses collapse(): the fixed width of 0 gives way to the size of the frame image, so the
// button's image path has to be set before this call.
void showSizedToImage(KPushButton *button)
{
    button->setVisible(true);
    button->setSizeToFrameImage();
}

} // namespace

// A popup window is asked first because it keeps its own zoomed flag, which QWidget::isMaximized()
// knows nothing about. A null view counts as not zoomed.
bool KTitlebarPrivate::isZoomed(const QGraphicsView *view)
{
    if (const auto *popup = qobject_cast<const KPopupWindow *>(view))
        return popup->isZoomed();
    return view && view->isMaximized();
}

// The framework's windows maximise by a placement of their own (the popup window keeps its
// transparent frame off the work area), so their virtual slots are used where they exist.
void KTitlebarPrivate::toggleMaximized(QGraphicsView *view)
{
    if (!view)
        return;
    // Read before anything is changed, as it decides the direction for both kinds of view.
    const bool zoomed = isZoomed(view);
    if (auto *window = qobject_cast<KWindow *>(view)) {
        if (zoomed)
            window->showNormal();
        else
            window->showMaximized();
    } else if (zoomed) {
        view->showNormal();
    } else {
        view->showMaximized();
    }
}

// Makes the icon's place a square as high as the bar, or closes it when there is no picture: a
// loaded icon in a bar 20 high gets width 20, an empty pixmap gets 0. It depends on the current
// height, so it has to run again after a resize.
void KTitlebarPrivate::fitIconWidth()
{
    Q_Q(KTitlebar);
    const QSize pixmap = iconItem->pixmapSize();
    iconItem->setFixWidth(pixmap.width() > 0 && pixmap.height() > 0 ? q->height() : 0);
}

// May be called any number of times; the flag is set only once a viewport exists, so a call made
// too early is simply repeated later and the button is added once.
void KTitlebarPrivate::registerCloseTip()
{
    Q_Q(KTitlebar);
    if (closeTipRegistered || !q->viewport())
        return;
    closeTipRegistered = true;
    // The shared text tip listens on the viewport, so the close button joins it only once the
    // bar is in a view.
    KToolTip::textTipInstance()->addTarget(closeButton);
}

// Copies the title to the view only if that is a top-level window, not one embedded in another
// widget. An empty title leaves the window's name as it is, and an equal one is not set again.
void KTitlebarPrivate::nameWindow()
{
    Q_Q(KTitlebar);
    QGraphicsView *window = q->view();
    const QString title = titleLabel->text();
    if (window && window->isWindow() && !title.isEmpty() && window->windowTitle() != title)
        window->setWindowTitle(title);
}

KTitlebar::KTitlebar(QGraphicsItem *parent)
    : KWidget(*new KTitlebarPrivate, parent)
{
    Q_D(KTitlebar);
    setDragPolicy(WindowMove);
    setAcceptedMouseButtons(Qt::LeftButton);
    // The bar draws nothing itself, so the scene can skip painting it; what is seen comes from its
    // child items.
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    setLayoutType(HBox);

    d->iconItem = new KImageItem(this);
    d->iconItem->setImageAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    d->iconItem->setImageMargins(QMargins(2, 2, 2, 2));
    d->iconItem->setFixWidth(0);
    addItem(d->iconItem);

    d->titleLabel = new KLabel(this);
    d->titleLabel->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addItem(d->titleLabel);

    // Creation order is layout order: the icon is at index 0, the title at 1 and these three at 2,
    // 3 and 4. appendButton() relies on this.
    KPushButton **buttons[] = { &d->minButton, &d->maxButton, &d->closeButton };
    for (KPushButton **button : buttons) {
        *button = new KPushButton(this);
        (*button)->setFixWidth(0);
        addItem(*button);
    }
    d->minButton->setObjectName(QStringLiteral("minimumButton"));
    d->maxButton->setObjectName(QStringLiteral("maximumButton"));
    d->closeButton->setObjectName(QStringLiteral("closeButton"));

    d->closeButton->setToolTip(QString::fromUtf8("关闭窗口"));
    d->closeButton->setImagePath(KTitlebarPrivate::builtInClosePath);
    d->closeButton->setSizeToFrameImage();

    d->minButton->setImagePath(KTitlebarPrivate::builtInMinimumPath);
    // Minimise and maximise start collapsed and appear only when updateTitelbar() finds a popup
    // window that offers them. The close button is sized right away and does not depend on that.
    collapse(d->minButton);
    d->maximumPath = KTitlebarPrivate::builtInMaximumPath;
    d->restorePath = KTitlebarPrivate::builtInRestorePath;
    d->maxButton->setImagePath(d->maximumPath);
    collapse(d->maxButton);

    d->iconItem->setImagePath(KTitlebarPrivate::builtInIconPath);
    d->iconItem->setAutoAdjust(true);
    setFixHeight(20);

    for (KPushButton *button : { d->closeButton, d->maxButton, d->minButton })
        connect(button, &KPushButton::clicked, this, &KTitlebar::buttonClicked);
    // A parent may already be shown in a popup window. The scene change then reaches the item
    // during base construction, before this class's itemChange() can be called, so the bar is
    // brought up to date here.
    updateTitelbar();
}

KTitlebar::~KTitlebar() = default;

void KTitlebar::updateTitelbar()
{
    Q_D(KTitlebar);
    auto *window = qobject_cast<KPopupWindow *>(view());
    if (!window)
        return;
    d->registerCloseTip();
    if (window->minimumButton())
        showSizedToImage(d->minButton);
    else
        collapse(d->minButton);
    if (window->maximumButton()) {
        // The image shows what a click would do: restore while zoomed, maximise otherwise. It is
        // set before the button is sized to it.
        d->maxButton->setImagePath(window->isZoomed() ? d->restorePath : d->maximumPath);
        showSizedToImage(d->maxButton);
    } else {
        collapse(d->maxButton);
    }
    d->fitIconWidth();
    d->titleLabel->setFixHeight(height());
    d->nameWindow();
}

void KTitlebar::appendButton(KWidget *btn)
{
    if (!btn)
        return;
    // Index 2 lies just after the title, so a new button goes in front of those added earlier:
    // adding A and then B gives icon, title, B, A, minimise, maximise, close.
    insertLayoutItem(btn, 2);
    addChild(btn);
}

QString KTitlebar::iconPath() const
{
    Q_D(const KTitlebar);
    return d->iconItem->imagePath();
}

void KTitlebar::setIconPath(const QString &path)
{
    Q_D(KTitlebar);
    d->iconItem->setImagePath(path);
    // The new picture may be empty or the first valid one, so the width is chosen again between 0
    // and the bar's height.
    d->fitIconWidth();
    d->iconItem->setAutoAdjust(true);
}

QString KTitlebar::title() const
{
    Q_D(const KTitlebar);
    return d->titleLabel->text();
}

void KTitlebar::setTitle(const QString &title)
{
    Q_D(KTitlebar);
    d->titleLabel->setText(title);
    d->nameWindow();
}

QColor KTitlebar::titleColor() const
{
    Q_D(const KTitlebar);
    return d->titleLabel->textColor();
}

void KTitlebar::setTitleColor(const QColor &color)
{
    Q_D(KTitlebar);
    d->titleLabel->setTextColor(color);
}

bool KTitlebar::titleBold() const
{
    Q_D(const KTitlebar);
    return d->titleLabel->bold();
}

void KTitlebar::setTitleBold(bool bold)
{
    Q_D(KTitlebar);
    d->titleLabel->setBold(bold);
}

QString KTitlebar::maximumPath() const
{
    Q_D(const KTitlebar);
    return d->maximumPath;
}

void KTitlebar::setMaximumPath(const QString &path)
{
    Q_D(KTitlebar);
    d->maximumPath = path;
    // The path is only stored above; it reaches the button through this call, when the bar is in a
    // popup window that offers the button and is not zoomed.
    updateTitelbar();
}

QString KTitlebar::restorePath() const
{
    Q_D(const KTitlebar);
    return d->restorePath;
}

void KTitlebar::setRestorePath(const QString &path)
{
    Q_D(KTitlebar);
    d->restorePath = path;
    updateTitelbar();
}

QString KTitlebar::minimumPath() const
{
    Q_D(const KTitlebar);
    return d->minButton->imagePath();
}

void KTitlebar::setMinimumPath(const QString &path)
{
    Q_D(KTitlebar);
    d->minButton->setImagePath(path);
    updateTitelbar();
}

QString KTitlebar::closePath() const
{
    Q_D(const KTitlebar);
    return d->closeButton->imagePath();
}

void KTitlebar::setClosePath(const QString &path)
{
    Q_D(KTitlebar);
    d->closeButton->setImagePath(path);
    // Sized here because updateTitelbar() does not touch the close button's size.
    d->closeButton->setSizeToFrameImage();
}

int KTitlebar::titlebarHeight() const
{
    return int(preferredHeight());
}

void KTitlebar::setTitlebarHeight(int height)
{
    setFixHeight(height);
}

bool KTitlebar::iconClickExit() const
{
    Q_D(const KTitlebar);
    return d->iconClickExit;
}

void KTitlebar::setIconClickExit(bool on)
{
    Q_D(KTitlebar);
    d->iconClickExit = on;
}

bool KTitlebar::acceptDoubleClicked() const
{
    Q_D(const KTitlebar);
    return d->acceptDoubleClick;
}

void KTitlebar::setAcceptMouseDoubleClick(bool on)
{
    Q_D(KTitlebar);
    d->acceptDoubleClick = on;
}

void KTitlebar::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    KWidget::resizeEvent(event);
    // The icon's square and the label's fixed height both follow the bar's height, so they are
    // refitted after the base class has handled the new size.
    updateTitelbar();
}

void KTitlebar::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    Q_D(KTitlebar);
    // Accepted even when double clicks are switched off, so the event does not travel on to the
    // items below the bar.
    event->accept();
    if (!d->acceptDoubleClick)
        return;
    QGraphicsView *shownIn = view();
    if (!shownIn)
        return;
    // A view that is no popup window has no such property and may always maximise.
    const QVariant resizable = shownIn->property("resizable");
    // Only a property that exists and is false blocks the toggle; a missing one yields an invalid
    // QVariant and passes.
    if (resizable.isValid() && !resizable.toBool())
        return;
    KTitlebarPrivate::toggleMaximized(shownIn);
}

QVariant KTitlebar::itemChange(GraphicsItemChange change, const QVariant &value)
{
    Q_D(KTitlebar);
    // Also sent when the bar leaves a scene; without a viewport the helper then returns at once.
    if (change == ItemSceneHasChanged)
        d->registerCloseTip();
    return KWidget::itemChange(change, value);
}

void KTitlebar::buttonClicked()
{
    Q_D(KTitlebar);
    // One slot serves all three buttons and tells them apart by sender(), which is null when the
    // slot is called directly rather than through a signal.
    QObject *button = sender();
    QGraphicsView *shownIn = view();
    if (!button || !shownIn)
        return;
    if (button == d->closeButton) {
        // A message box answers the close button with a result of its own.
        if (shownIn->metaObject()->indexOfMethod("onCloseClick()") >= 0)
            QMetaObject::invokeMethod(shownIn, "onCloseClick", Qt::DirectConnection);
    } else if (button == d->maxButton) {
        // The path the new state does not show gets the built-in list back.
        if (KTitlebarPrivate::isZoomed(shownIn))
            d->maximumPath = KTitlebarPrivate::builtInMaximumPath;
        else
            d->restorePath = KTitlebarPrivate::builtInRestorePath;
        KTitlebarPrivate::toggleMaximized(shownIn);
        // Has to follow the toggle, because the button's image is picked from the zoom state read
        // at this moment.
        updateTitelbar();
    } else if (button == d->minButton) {
        // The cast picks KWindow's own showMinimized(), as toggleMaximized() does for its calls;
        // other views use the QWidget one.
        if (auto *window = qobject_cast<KWindow *>(shownIn))
            window->showMinimized();
        else
            shownIn->showMinimized();
    }
}
