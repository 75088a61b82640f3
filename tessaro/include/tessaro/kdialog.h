#pragma once

#include "kdialogbase.h"
#include "ktitlebar.h"

// A modal-capable dialog with the usual body: a title bar ("titlebar<address>") above a content
// box ("content<address>"). Descriptions fill the content box; "titlebar.title" and the like
// reach the title bar.
class TESSARO_EXPORT KDialog : public KDialogBase {
    Q_OBJECT
    Q_PROPERTY(QObject *titlebar READ titlebar)

public:
    explicit KDialog(QWidget *parent = nullptr);
    ~KDialog() override;

    // This dialog's own title bar, or null.
    KTitlebar *titlebar() const;
    // The content box, never the root that holds it and the title bar; null once it is gone.
    KWidget *rootWidget() override;

protected:
    KDialog(KDialogBasePrivate &dd, QWidget *parent);

private:
    Q_DISABLE_COPY(KDialog)
    void init();
};
