#pragma once

#include "kfollowwindow.h"

#include <QtCore/QPointer>

class KCommonListWidget;
class KFrameItem;

// The drop-down window of a combo box: a list of rows on a framed background, following the
// combo box that made it. It answers with KFollowWindow's meta-object.
class TESSARO_EXPORT KPopupListWindow : public KFollowWindow {
public:
    explicit KPopupListWindow(QWidget *parent);
    ~KPopupListWindow() override;

    KCommonListWidget *listWidget() const;

    // Follows w's scene position, visibility and view from now on, and no longer the
    // previous target's.
    void setTarget(KWidget *w) override;

private:
    Q_DISABLE_COPY(KPopupListWindow)

    QPointer<KCommonListWidget> m_listWidget;
    QPointer<KFrameItem> m_background;
};
