#pragma once

#include "core/kwidget_p.h"
#include "kcomboboxwidget.h"

#include <QtCore/QPointer>

class KCommonListWidget;
class KFrameItem;
class KIcon;
class KLabel;
class KPopupListWindow;
class KSpacer;

class TESSARO_AUTOTEST_EXPORT KComboBoxWidgetPrivate : public KWidgetPrivate {
    Q_DECLARE_PUBLIC(KComboBoxWidget)

public:
    KComboBoxWidgetPrivate() = default;
    // Guards are copied as guards; the destructor deletes nothing.
    KComboBoxWidgetPrivate(const KComboBoxWidgetPrivate &) = default;
    KComboBoxWidgetPrivate &operator=(const KComboBoxWidgetPrivate &) = default;
    ~KComboBoxWidgetPrivate() override;

    void init();
    // Shows row i and announces it; the list has selected it already.
    void announce(int i);
    // The list drops its selection without a signal when the selected row goes; the content
    // then shows no row either.
    void followListSelection();

    QPointer<KSpacer> content;
    QPointer<KCommonListWidget> dropList;
    QPointer<KPopupListWindow> dropListView;
    QPointer<KFrameItem> frame;
    QPointer<KFrameItem> dropButton;
    QPointer<KIcon> dropIcon;
    int dropListMaxHeight = 80;
    int dropListMinWidth = 0;
    // Set while setSelectIndex moves the list's selection, which must not close the window.
    bool keepDropListOpen = false;
    // Set while a selection made in the list is being announced: the list is then still
    // inside its own event handling, so a box deleted by a receiver leaves the window to the
    // event loop.
    bool announcingFromList = false;
};

// The content area of the boxes that show the selected row as plain text.
namespace KComboTextContent {

// Lays the content area out for one label and returns it; null without a content area.
KLabel *create(KWidget *content);
void show(KLabel *label, const QString &text);

} // namespace KComboTextContent
