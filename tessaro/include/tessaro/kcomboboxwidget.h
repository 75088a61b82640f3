#pragma once

#include "kfollowwindow.h"
#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtCore/QVariant>

class KComboBoxWidgetPrivate;

// The framework's combo box: a frame, a content area and a drop button that opens a list of
// rows in a following window directly below (or above) the box. The base class draws nothing
// in the content area; subclasses fill it through the content hooks and give the drop list an
// item creator so that its rows look like the content.
class TESSARO_EXPORT KComboBoxWidget : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString frameImage READ frameImage WRITE setFrameImage)
    Q_PROPERTY(QString buttonImage READ buttonImage WRITE setButtonImage)
    Q_PROPERTY(QString buttonIcon READ buttonIconPath WRITE setButtonIconPath)
    Q_PROPERTY(int buttonWidth READ buttonWidth WRITE setButtonWidth)
    Q_PROPERTY(int dropListMaxHeight READ dropListMaxHeight WRITE setDropListMaxHeight)
    Q_PROPERTY(int dropListMinWidth READ dropListMinWidth WRITE setDropListMinWidth)
    Q_PROPERTY(bool dropListShowUp READ dropListShowUp WRITE setDropListShowUp)
    Q_PROPERTY(int index READ selectIndex WRITE setSelectIndex)
    Q_PROPERTY(QMargins contentMargins READ contentMargins WRITE setContentMargins)
    Q_PROPERTY(QMargins itemMargins READ itemMargins WRITE setItemMargins)
    Q_PROPERTY(QString itemsText READ itemsText WRITE setItemsText)
    Q_PROPERTY(QObject *dropButton READ dropButton)
    Q_PROPERTY(QObject *dropList READ dropList)
    Q_PROPERTY(QObject *dropListView READ dropListView)
    Q_PROPERTY(QObject *dropIcon READ dropIcon)

public:
    explicit KComboBoxWidget(QGraphicsItem *parent = nullptr);
    // Deletes the drop-down window too.
    ~KComboBoxWidget() override;

    QString frameImage() const;
    void setFrameImage(const QString &images);
    QString buttonImage() const;
    void setButtonImage(const QString &images);
    QString buttonIconPath() const;
    void setButtonIconPath(const QString &path);
    int buttonWidth() const;
    void setButtonWidth(int width);

    // Bounds of the drop-down window's size; they apply at the next opening.
    int dropListMaxHeight() const;
    void setDropListMaxHeight(int height);
    int dropListMinWidth() const;
    void setDropListMinWidth(int width);
    // Above the box instead of below it.
    bool dropListShowUp() const;
    void setDropListShowUp(bool up);

    // The layout margins of the content area; always 0 while it has no layout.
    QMargins contentMargins() const;
    void setContentMargins(const QMargins &margins);
    QMargins itemMargins() const;
    void setItemMargins(const QMargins &margins);

    // Row operations on the drop list; without one they do nothing and the queries answer
    // -1, "" or a QVariant holding "".
    void addItem(const QString &text);
    void addItem(const QString &text, const QVariant &data);
    void addItem(const QString &icon, const QString &text, const QVariant &data);
    void insertItem(int index, const QString &icon, const QString &text, const QVariant &data);
    void removeItem(const QString &text);
    void removeItem(int index);
    void removeAll();
    int listCount() const;
    int indexOfText(const QString &text) const;
    QString itemsText() const;
    void setItemsText(const QString &text);
    QString itemText(int index) const;
    QString itemIcon(int index) const;
    QVariant itemOther(int index) const;

    // The description hooks of KWidget keep their names.
    using KWidget::addItem;
    using KWidget::insertItem;
    using KWidget::removeItem;

    int selectIndex() const;
    // Selects a row, shows it and emits indexChanged; an index that is no row or the
    // selected one changes nothing. The drop-down window stays as it is.
    void setSelectIndex(int index);
    // Clears the content and the selection, without a signal.
    void clearSelection();

    QObject *dropList() const;
    QObject *dropListView() const;
    QObject *dropButton() const;
    QObject *dropIcon() const;

Q_SIGNALS:
    void indexChanged(int idx);

protected:
    KComboBoxWidget(KComboBoxWidgetPrivate &dd, QGraphicsItem *parent);

    // The content hooks, all empty here.
    virtual void createContent(KWidget *content);
    virtual void updateContent(KWidget *content, int index);
    virtual void deleteContent(KWidget *content);
    virtual void clearContent(KWidget *content);

    // A subclass calls setupContent() at the end of its constructor and cleanupContent() in
    // its destructor.
    void setupContent();
    void cleanupContent();

    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

protected Q_SLOTS:
    virtual void showDropList();
    virtual void hideDropList();
    virtual void stateChanged();
    virtual void on_dropbutton_clicked();
    virtual void on_aboutToHide(KFollowWindow::HideFlag flag, bool *pbAborted);

private Q_SLOTS:
    void on_dropList_indexChanged(int i);
    void on_dropList_itemClicked(int i, Qt::MouseButton mb);

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KComboBoxWidget)
    Q_DISABLE_COPY(KComboBoxWidget)

    // Hides the drop-down window on a press outside the box, for users that install the box
    // as an event filter; the event always goes on.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
};
