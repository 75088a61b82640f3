/*
 * Hosts a QTextBrowserEx inside a graphics scene item by way of a QGraphicsProxyWidget, and keeps
 * size, visibility, cursor shape and scroll bar colors in step. init() builds the pair and
 * connects the edit's signals to this item's own signals and slots. User input reaches the edit
 * through the proxy, while hitTest() decides which points may drag instead. HTML links are either
 * opened on the desktop after a scheme check or passed on as a signal, depending on one flag.
 */
#include "ktextedit.h"

#include "items/klinks_p.h"
#include "kmenu.h"
#include "ktheme.h"
#include "qtextbrowserex.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsSceneResizeEvent>
#include <QtWidgets/QScrollBar>

KTextEdit::KTextEdit(QGraphicsItem *parent)
    : KWidget(parent)
{
    // Both flags clip to shape(), so neither this item's painting nor the embedded edit can show
    // outside its rectangle.
    setFlag(ItemClipsToShape, true);
    setFlag(ItemClipsChildrenToShape, true);
    init();
    // Runs after init() because the edit has to exist. Later changes arrive through
    // on_visibleChanged().
    if (parent)
        edit->setVisible(parent->isVisible());
}

KTextEdit::~KTextEdit()
{
    // Qt has a proxy and its embedded widget share ownership, so destroying the edit disposes of
    // the proxy too.
    delete edit.data();
}

void KTextEdit::init()
{
    m_linkSchemes = defaultLinkSchemes();
    edit = new QTextBrowserEx;
    proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(edit);
    proxy->setFocusPolicy(Qt::StrongFocus);

    // The edit paints no background of its own, so the color set on this item below, white at
    // about half opacity (128 of 255), shows behind the text.
    edit->setStyleSheet(QStringLiteral("QTextEdit { border-style: none; background: transparent}"));
    edit->setAcceptDrops(true);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setUndoRedoEnabled(true);

    connect(this, &QGraphicsObject::visibleChanged, this, &KTextEdit::on_visibleChanged);
    setBackgroundColor(QColor(255, 255, 255, 128));
    setDragPolicy(Nothing);

    connect(edit, &QTextBrowserEx::insertMimiData, this, &KTextEdit::insertMimiData);
    connect(edit, &QTextBrowserEx::clickedLink, this, &KTextEdit::linkClicked);
    connect(edit, &QTextBrowserEx::htmlLinkClicked, this, &KTextEdit::on_htmlLinkClicked);
    connect(edit, &QTextBrowserEx::returnPressed, this, &KTextEdit::returnPressed);
    connect(edit, &QTextEdit::currentCharFormatChanged, this, &KTextEdit::currentCharFormatChanged);
    connect(edit, &QTextBrowserEx::contextMenu, this, &KTextEdit::on_contextMenu);
    connect(edit, &QTextEdit::textChanged, this, &KTextEdit::textChanged);
    connect(edit, &QTextBrowserEx::mouseEvent, this, &KTextEdit::on_mouseEvent);
    // These two connections are to the document object, not the edit, so they hold only as long as
    // the edit keeps this document. The same goes for the "edit" property set below.
    connect(edit->document(), &QTextDocument::contentsChange, this, &KTextEdit::on_contentsChange);
    connect(
        edit->document(), &QTextDocument::contentsChanged, this, &KTextEdit::on_contentsChanged);

    setVerticalScrollBarStyleColor(KTheme::themeColor());
    setHorizontalScrollBarStyleColor(KTheme::themeColor());
    // Lets code that has only the document find its edit. It is stored as a QObject pointer and
    // must be read back as one.
    edit->document()->setProperty("edit", QVariant::fromValue<QObject *>(edit.data()));
}

QWidget *KTextEdit::realWidget() const
{
    return edit;
}

QGraphicsProxyWidget *KTextEdit::proxyWidget() const
{
    return proxy;
}

void KTextEdit::setReadOnly(bool readOnly)
{
    edit->setReadOnly(readOnly);
    // Input methods are accepted by the proxy item in the scene, so the flag has to follow the
    // edit's read-only state.
    proxy->setFlag(ItemAcceptsInputMethod, !readOnly);
}

bool KTextEdit::isReadOnly() const
{
    return edit->isReadOnly();
}

bool KTextEdit::hasHtmlUrlForWeb() const
{
    return m_htmlUrlForWeb;
}

void KTextEdit::setHasHtmlUrlForWeb(bool on)
{
    m_htmlUrlForWeb = on;
}

QStringList KTextEdit::linkSchemes() const
{
    return m_linkSchemes;
}

void KTextEdit::setLinkSchemes(const QStringList &schemes)
{
    // The parsed list is what is kept, so linkSchemes() returns that and not necessarily the
    // argument.
    m_linkSchemes = parseLinkSchemes(schemes);
}

KTextEdit::DragPolicyMode KTextEdit::editDragPolicy() const
{
    return m_editDrag;
}

// Only DragAtNoContent changes the outcome of hitTest(); other modes go straight to the base
// class.
void KTextEdit::setEditDragPolicy(DragPolicyMode mode)
{
    m_editDrag = mode;
}

bool KTextEdit::hasContextMenu() const
{
    return m_hasContextMenu;
}

void KTextEdit::setHasContextMenu(bool on)
{
    m_hasContextMenu = on;
}

// Derives the hover and pressed shades from one color, with a fixed gray border. For a color of
// brightness 200, hover is about 214 (times 1.07) and pressed about 181 (divided by 1.10).
void KTextEdit::setVerticalScrollBarStyleColor(const QColor &color)
{
    setVerticalScrollBarStyleColor(
        QColor(100, 100, 100, 255), color, color.lighter(107), color.darker(110));
}

void KTextEdit::setHorizontalScrollBarStyleColor(const QColor &color)
{
    setHorizontalScrollBarStyleColor(
        QColor(100, 100, 100, 255), color, color.lighter(107), color.darker(110));
}

void KTextEdit::setVerticalScrollBarStyleColor(
    const QColor &border, const QColor &normal, const QColor &hover, const QColor &pressed)
{
    edit->setVerticalScrollBarStyleColor(border, normal, hover, pressed, 10);
}

void KTextEdit::setHorizontalScrollBarStyleColor(
    const QColor &border, const QColor &normal, const QColor &hover, const QColor &pressed)
{
    edit->setHorizontalScrollBarStyleColor(border, normal, hover, pressed, 10);
}

void KTextEdit::setScrollBarColor(const QColor &color)
{
    m_scrollColor = color;
    setVerticalScrollBarStyleColor(color);
    setHorizontalScrollBarStyleColor(color);
}

QColor KTextEdit::scrollBarColor() const
{
    return m_scrollColor;
}

// Recolors both bars from the theme but leaves the color remembered by setScrollBarColor() as it
// was.
void KTextEdit::updateTheme()
{
    setVerticalScrollBarStyleColor(KTheme::themeColor());
    setHorizontalScrollBarStyleColor(KTheme::themeColor());
}

void KTextEdit::on_contextMenu(QContextMenuEvent *)
{
    if (!m_hasContextMenu)
        return;
    KMenu *menu = KMenu::createPopupMenu(0);
    bool cont = true;
    // Receivers may add their own actions and set the flag to false to leave out the standard
    // ones. The flag is a local variable read right after the emit, so receivers must be connected
    // directly, not queued.
    Q_EMIT contextMenu(menu, &cont);
    if (cont) {
        const QTextCursor cursor = edit->textCursor();
        const bool selected = cursor.hasSelection();
        const bool writable = !edit->isReadOnly();

        QAction *all = menu->addAction(QStringLiteral("选择全部"), QKeySequence::SelectAll);
        connect(all, &QAction::triggered, this, &KTextEdit::on_selectAll_triggered);

        QAction *paste = menu->addAction(QStringLiteral("粘贴"), QKeySequence::Paste);
        connect(paste, &QAction::triggered, this, &KTextEdit::on_pasteAction_triggered);
        const QClipboard *clipboard = QApplication::clipboard();
        const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
        // Paste needs a writable edit and at least one format listed here, including the private
        // rich text format. With no clipboard data it is disabled.
        paste->setEnabled(writable && data
            && (data->hasHtml() || data->hasImage() || data->hasText() || data->hasUrls()
                || data->hasFormat(QLatin1String(KRichText::MimeFormat))));

        QAction *cut = menu->addAction(QStringLiteral("剪切"), QKeySequence::Cut);
        connect(cut, &QAction::triggered, this, &KTextEdit::on_cutAction_triggered);
        cut->setEnabled(selected && writable);

        QAction *copy = menu->addAction(QStringLiteral("复制"), QKeySequence::Copy);
        connect(copy, &QAction::triggered, this, &KTextEdit::on_copyAction_triggered);
        copy->setEnabled(selected);
    }
    // The menu is empty when a receiver turned off the standard actions and added none. It is then
    // disposed of here without being shown.
    if (menu->actions().isEmpty())
        menu->deleteLater();
    else
        menu->exec();
}

void KTextEdit::on_cutAction_triggered(bool)
{
    edit->cut();
}

void KTextEdit::on_copyAction_triggered(bool)
{
    edit->copy();
}

void KTextEdit::on_pasteAction_triggered(bool)
{
    edit->paste();
}

void KTextEdit::on_selectAll_triggered(bool)
{
    edit->selectAll();
}

void KTextEdit::on_mouseEvent(QEvent *e, bool *)
{
    if (e->type() != QEvent::MouseMove)
        return;
    const QPoint pos = static_cast<QMouseEvent *>(e)->position().toPoint();
    // The cursor is set on the proxy because the scene takes the pointer shape from the item under
    // the mouse.
    proxy->setCursor(edit->isLinkObject(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void KTextEdit::on_htmlLinkClicked(QString url)
{
    // With the flag on, a link whose scheme is not permitted is dropped, and no signal is sent.
    // With it off, the URL is passed on unchecked, so the receiver decides what to do with it.
    if (m_htmlUrlForWeb) {
        const QUrl target(url);
        if (isPermittedLink(target, m_linkSchemes))
            QDesktopServices::openUrl(target);
    } else {
        Q_EMIT htmlLinkClicked(url);
    }
}

void KTextEdit::on_visibleChanged()
{
    const bool visible = isVisible();
    proxy->setVisible(visible);
    edit->setVisible(visible);
}

// In DragAtNoContent mode, points on text or on a visible scroll bar return Nothing, so that
// selecting and scrolling do not start a drag. Any other point gets the base class's answer.
KWidget::DragPolicy KTextEdit::hitTest(const QPointF &scenePoint)
{
    if (m_editDrag == DragAtNoContent) {
        // resetGeometry() keeps the edit at this item's origin, so local coordinates can be used
        // as edit coordinates.
        const QPointF local = mapFromScene(scenePoint);
        if (edit->exactPositionFromPoint(local.toPoint()) >= 0)
            return Nothing;
        const QRectF bounds = rect();
        const QScrollBar *vbar = edit->verticalScrollBar();
        if (vbar && vbar->isVisible()) {
            // The bar is taken to lie along the right edge: in an item 400 wide with a bar 10
            // wide, the area covers x from 390 to 400.
            const QRectF area(bounds.right() - vbar->width(), 0, vbar->width(), vbar->height());
            if (area.contains(local))
                return Nothing;
        }
        const QScrollBar *hbar = edit->horizontalScrollBar();
        if (hbar && hbar->isVisible()) {
            const QRectF area(0, bounds.bottom() - hbar->height(), hbar->width(), hbar->height());
            if (area.contains(local))
                return Nothing;
        }
    }
    return KWidget::hitTest(scenePoint);
}

void KTextEdit::doThemeChange()
{
    // An item without a theme skips the base class's handling as well, not just the scroll bar
    // colors.
    if (!hasTheme())
        return;
    updateTheme();
    KWidget::doThemeChange();
}

void KTextEdit::resizeEvent(QGraphicsSceneResizeEvent *event)
{
    resetGeometry(QRectF(QPointF(0, 0), event->newSize()));
}

// Only the size of the rectangle counts. The proxy is a child placed in this item's coordinates,
// so using the position would shift the edit inside the item.
void KTextEdit::resetGeometry(const QRectF &rect)
{
    if (!edit)
        return;
    const QRectF at(QPointF(0, 0), rect.size());
    proxy->setGeometry(at);
    // Widgets use whole pixels, so the size is rounded: 100.6 by 50.2 becomes 101 by 50.
    edit->setGeometry(at.toRect());
}

// Clipping set up in the constructor depends on this outline, so a narrower shape would also cut
// off the edit.
QPainterPath KTextEdit::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}
