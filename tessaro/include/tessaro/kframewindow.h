#pragma once

#include "kpopupwindow.h"
#include "ktitlebar.h"

class KFrameWindowPrivate;

// An ordinary framed top-level window: a title bar above a content box, as a dialog has, but
// without a modal loop. Descriptions fill the content box.
class TESSARO_EXPORT KFrameWindow : public KPopupWindow {
    Q_OBJECT
    Q_PROPERTY(QObject *titlebar READ titlebar)

public:
    explicit KFrameWindow(QWidget *parent = nullptr);
    ~KFrameWindow() override;

    KTitlebar *titlebar() const;
    // The content box, never the root that holds it and the title bar.
    KWidget *rootWidget() override;

protected:
    KFrameWindow(KFrameWindowPrivate &dd, QWidget *parent);

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KFrameWindow)
    Q_DISABLE_COPY(KFrameWindow)
    void init();
};
